/* A shared object that is not the document library: it lacks GeneraPDFDDT. */
int GeneraAltro(int n) { return n; }
