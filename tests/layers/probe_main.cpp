// The program a link probe builds around a whole layer.
int main() { return 0; }
