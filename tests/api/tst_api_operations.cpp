int runApiOperationTests(int, char**) { return 0; }
