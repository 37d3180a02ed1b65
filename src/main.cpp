// Placeholder until the command channel lands.
int main() { return 0; }
