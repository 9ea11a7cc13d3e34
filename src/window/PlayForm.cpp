// SPDX-License-Identifier: GPL-2.0-or-later
// The window definition, its menu, and the commands that do not touch playback.
#include "PlayForm.h"

#include "Homepage.h"

TPlayForm* PlayForm = nullptr;
String AppDir;
HANDLE PlayerProcess = nullptr;
HANDLE PlayerJob = nullptr;

namespace {
TMenuItem* AddItem(TMenuItem* parent, const String& caption, TShortCut shortCut = 0) {
  auto item = std::make_unique<TMenuItem>();
  item->SetCaption(caption);
  item->SetShortCut(shortCut);
  return parent->Add(std::move(item));
}

// The menu's shortcuts: Ctrl+O, F11 and Alt+F4.
constexpr TShortCut OpenShortCut = scCtrl | 'O';
constexpr TShortCut FullscreenShortCut = VK_F11;
constexpr TShortCut ExitShortCut = scAlt | VK_F4;
}  // namespace

String AboutText() {
  return String(u"Vidorra") + u"\r\n" + u"A free player for Bink game video files" + u"\r\n" +
         HomepageAddress;
}

TPlayForm::TPlayForm() : FMainMenu(std::make_unique<TMainMenu>()) {
  MainMenu = FMainMenu.get();
  TMenuItem* bar = MainMenu->Items();
  FileMenuItem = AddItem(bar, u"File");
  OpenMenuItem = AddItem(FileMenuItem, u"Open...", OpenShortCut);
  N1 = AddItem(FileMenuItem, u"-");
  CloseMenuItem = AddItem(FileMenuItem, u"Close");
  N2 = AddItem(FileMenuItem, u"-");
  FullscreenMenuItem = AddItem(FileMenuItem, u"Fullscreen", FullscreenShortCut);
  N3 = AddItem(FileMenuItem, u"-");
  ExitMenuItem = AddItem(FileMenuItem, u"Exit", ExitShortCut);
  HelpMenuItem = AddItem(bar, u"Help");
  HomepageMenuItem = AddItem(HelpMenuItem, u"Homepage");
  AboutMenuItem = AddItem(HelpMenuItem, u"About");

  OpenMenuItem->OnClick = [this](TObject* sender) { OpenMenuItemClick(sender); };
  CloseMenuItem->OnClick = [this](TObject* sender) { CloseMenuItemClick(sender); };
  FullscreenMenuItem->OnClick = [this](TObject* sender) { FullscreenMenuItemClick(sender); };
  ExitMenuItem->OnClick = [this](TObject* sender) { ExitMenuItemClick(sender); };
  HomepageMenuItem->OnClick = [this](TObject* sender) { HomepageMenuItemClick(sender); };
  AboutMenuItem->OnClick = [this](TObject* sender) { AboutMenuItemClick(sender); };

  SetCaption(u"Vidorra");
  SetColor(clBtnFace);
  SetPosition(poDesktopCenter);
  // Border and menu before the client size: changing either keeps the outer bounds.
  SetBorderStyle(bsSizeable);
  SetMenu(MainMenu);
  // Laid out at 120 pixels per inch; the layer scales the client size to the screen's density.
  SetPixelsPerInch(120);
  SetClientWidth(528);
  SetClientHeight(342);

  // Wired last, so no handler sees the definition half loaded.
  OnCreate = [this](TObject* sender) { FormCreate(sender); };
  OnDestroy = [this](TObject* sender) { FormDestroy(sender); };
  OnKeyDown = [this](TObject* sender, WORD& key, TShiftState shift) {
    FormKeyDown(sender, key, shift);
  };
  OnResize = [this](TObject* sender) { FormResize(sender); };
  OnShow = [this](TObject* sender) { FormShow(sender); };
  OnDropFile = [this](TObject* sender, const String& fileName) { FormDropFile(sender, fileName); };
}

TPlayForm::~TPlayForm() {
  // The menu goes before the window it is attached to: detach it first, quietly.
  OnResize = nullptr;
  SetMenu(nullptr);
}

void TPlayForm::ExitMenuItemClick(TObject* /*Sender*/) { Close(); }

void TPlayForm::HomepageMenuItemClick(TObject* /*Sender*/) {
  ShellExecuteW(Handle(), PWideChar(String(u"open")), PWideChar(String(HomepageAddress)), nullptr,
                nullptr, SW_SHOWNORMAL);
}

void TPlayForm::AboutMenuItemClick(TObject* /*Sender*/) {
  MessageBoxW(Handle(), PWideChar(AboutText()), PWideChar(String(u"About")),
              MB_ICONINFORMATION | MB_OK);
}
