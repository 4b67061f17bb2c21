/* Returns at once: built twice, with and without libzu among the libraries
   it loads, so that the two differ only by what loading libzu costs. */
int main(void) { return 0; }
