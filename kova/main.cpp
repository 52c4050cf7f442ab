// kova: the rotation-function program.
int main() { return 0; }
