// tarnex: the per-connection server as a program, started by the listener
// with its argument vector (the server library's program entry).
extern "C" int tarnex_main(int argc, char** argv);

int main(int argc, char** argv) {
    return tarnex_main(argc, argv);
}
