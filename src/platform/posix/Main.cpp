// The Linux entry point of the vidorra program. The program reads no command-line arguments.
int VidorraMain();

int main() { return VidorraMain(); }
