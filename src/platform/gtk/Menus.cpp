// SPDX-License-Identifier: GPL-2.0-or-later
// The native menu bar: a GtkMenuBar mirroring a TMainMenu. Shortcuts are shown, not registered
// with GTK: the form's key handling clicks the items.
#include <functional>
#include <unordered_map>
#include <vector>

#include "Callbacks.h"
#include "GtkShared.h"

struct GtkMenuBarMirror::State : std::enable_shared_from_this<State> {
  struct Entry {
    State* owner = nullptr;
    TMenuItem* item = nullptr;
    GtkWidget* shell = nullptr;  // the menu bar or menu holding the widget
    GtkWidget* widget = nullptr;
    GtkWidget* caption = nullptr;
    GtkWidget* shortCut = nullptr;
    bool topLevel = false;
    // Set while the widget's state is set from the item, so its signals are not clicks.
    bool syncing = false;
  };

  TMainMenu* menu = nullptr;
  GtkWidget* bar = nullptr;
  std::vector<std::unique_ptr<Entry>> entries;
  std::unordered_map<TMenuItem*, Entry*> byItem;
  int itemCount = 0;

  ~State() {
    for (auto& e : entries)
      if (e->widget != nullptr) g_signal_handlers_disconnect_by_data(e->widget, e.get());
    gtk_widget_destroy(bar);
    g_object_unref(bar);
  }

  void Build(TMenuItem* parent, GtkWidget* shell, bool topLevel);
  GtkWidget* MakeWidget(Entry& e);
  void Update(Entry& e);
  static void OnActivate(GtkMenuItem*, gpointer data);
};

namespace {
int CountItems(const TMenuItem* parent) {
  int count = parent->Count();
  for (int i = 0; i < parent->Count(); ++i) count += CountItems(parent->Items(i));
  return count;
}
}  // namespace

GtkWidget* GtkMenuBarMirror::State::MakeWidget(Entry& e) {
  TMenuItem* item = e.item;
  GtkWidget* widget = nullptr;
  e.caption = e.shortCut = nullptr;
  if (item->IsLine()) {
    widget = gtk_separator_menu_item_new();
  } else {
    // A check item only where a check is shown; it takes the place of the plain one when an
    // item becomes checked.
    widget = !e.topLevel && item->Checked() ? gtk_check_menu_item_new() : gtk_menu_item_new();
    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
    e.caption = gtk_label_new(nullptr);
    gtk_label_set_xalign(GTK_LABEL(e.caption), 0.0f);
    gtk_box_pack_start(GTK_BOX(row), e.caption, TRUE, TRUE, 0);
    if (!e.topLevel) {
      e.shortCut = gtk_label_new(nullptr);
      gtk_label_set_xalign(GTK_LABEL(e.shortCut), 1.0f);
      gtk_style_context_add_class(gtk_widget_get_style_context(e.shortCut), "accelerator");
      gtk_box_pack_end(GTK_BOX(row), e.shortCut, FALSE, FALSE, 0);
    }
    gtk_container_add(GTK_CONTAINER(widget), row);
    // Behind the barrier (Callbacks.h): a click runs the program's handler.
    g_signal_connect(widget, "activate", G_CALLBACK(gtkbackend::Guarded<OnActivate>), &e);
  }
  e.widget = widget;
  return widget;
}

void GtkMenuBarMirror::State::Build(TMenuItem* parent, GtkWidget* shell, bool topLevel) {
  for (int i = 0; i < parent->Count(); ++i) {
    TMenuItem* item = parent->Items(i);
    auto entry = std::make_unique<Entry>();
    entry->owner = this;
    entry->item = item;
    entry->shell = shell;
    entry->topLevel = topLevel;
    GtkWidget* widget = MakeWidget(*entry);
    gtk_menu_shell_append(GTK_MENU_SHELL(shell), widget);
    if (item->Count() > 0) {
      GtkWidget* submenu = gtk_menu_new();
      gtk_menu_item_set_submenu(GTK_MENU_ITEM(widget), submenu);
      Build(item, submenu, false);
    }
    byItem[item] = entry.get();
    Update(*entry);
    entries.push_back(std::move(entry));
  }
}

void GtkMenuBarMirror::State::Update(Entry& e) {
  TMenuItem* item = e.item;
  if (item->IsLine() != GTK_IS_SEPARATOR_MENU_ITEM(e.widget) ||
      (!e.topLevel && item->Checked() && !GTK_IS_CHECK_MENU_ITEM(e.widget))) {
    // The item changed kind: a new widget in the same place. GTK keeps a widget that is
    // being activated alive until its handlers have returned.
    GList* children = gtk_container_get_children(GTK_CONTAINER(e.shell));
    const int position = g_list_index(children, e.widget);
    g_list_free(children);
    GtkWidget* submenu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(e.widget));
    if (submenu != nullptr) {
      g_object_ref(submenu);
      gtk_menu_item_set_submenu(GTK_MENU_ITEM(e.widget), nullptr);
    }
    g_signal_handlers_disconnect_by_data(e.widget, &e);
    gtk_widget_destroy(e.widget);
    GtkWidget* widget = MakeWidget(e);
    gtk_menu_shell_insert(GTK_MENU_SHELL(e.shell), widget, position);
    if (submenu != nullptr) {
      gtk_menu_item_set_submenu(GTK_MENU_ITEM(widget), submenu);
      g_object_unref(submenu);
    }
    gtk_widget_show_all(widget);
  }
  if (item->IsLine()) return;
  gtk_label_set_text(GTK_LABEL(e.caption), StringToUtf8(item->Caption()).c_str());
  if (e.shortCut != nullptr)
    gtk_label_set_text(GTK_LABEL(e.shortCut),
                       StringToUtf8(ShortCutToText(item->ShortCut())).c_str());
  gtk_widget_set_sensitive(e.widget, item->Enabled());
  if (GTK_IS_CHECK_MENU_ITEM(e.widget)) {
    e.syncing = true;
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(e.widget), item->Checked());
    e.syncing = false;
  }
}

void GtkMenuBarMirror::State::OnActivate(GtkMenuItem*, gpointer data) {
  auto& e = *static_cast<Entry*>(data);
  // Setting a check item's state from code activates it too; that is no click.
  if (e.syncing || e.item->Count() > 0) return;
  // The handler may detach or replace the menu: the mirror lives until it has returned.
  const std::shared_ptr<State> keep = e.owner->shared_from_this();
  TMenuItem* item = e.item;
  item->Click();
  // GTK toggled the check on activation; the item's own state is what shows.
  if (auto found = keep->byItem.find(item); found != keep->byItem.end())
    keep->Update(*found->second);
}

GtkMenuBarMirror::GtkMenuBarMirror(TMainMenu& menu, bool listen)
    : FState(std::make_shared<State>()) {
  FState->menu = &menu;
  FState->bar = gtk_menu_bar_new();
  g_object_ref_sink(FState->bar);
  FState->Build(menu.Items(), FState->bar, true);
  FState->itemCount = CountItems(menu.Items());
  if (listen) {
    // The menu may outlive this bar, and this bar the menu: the link holds neither.
    menu.OnChange = [weak = std::weak_ptr<State>(FState)](TMenuItem& item) {
      if (auto state = weak.lock())
        if (auto found = state->byItem.find(&item); found != state->byItem.end())
          state->Update(*found->second);
    };
  }
}

GtkMenuBarMirror::~GtkMenuBarMirror() = default;

GtkWidget* GtkMenuBarMirror::Widget() const { return FState->bar; }
TMainMenu* GtkMenuBarMirror::Menu() const { return FState->menu; }

int GtkMenuBarMirror::NaturalHeight() const {
  int minimum = 0, natural = 0;
  gtk_widget_get_preferred_height(FState->bar, &minimum, &natural);
  return natural;
}

int GtkMenuBarMirror::MinimumWidth() const {
  int minimum = 0, natural = 0;
  gtk_widget_get_preferred_width(FState->bar, &minimum, &natural);
  return minimum;
}

bool GtkMenuBarMirror::MatchesMenu() const {
  return CountItems(FState->menu->Items()) == FState->itemCount;
}
