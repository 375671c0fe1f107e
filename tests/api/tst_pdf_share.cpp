int runPdfShareTests(int, char**) { return 0; }
