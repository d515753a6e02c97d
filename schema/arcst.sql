/* The "arcst" archive of the Fendor profile (user parameter "Archivio
   arcst", connection 4 of the import workspace): the invoice PDF files the
   firm's document system produced, one row per file. */
CREATE TABLE PDFFATTURE (
  DATAFATTURA DATE,
  NUMEROFATTURA VARCHAR(30),
  CODICECLIENTE VARCHAR(30),
  PERCORSO VARCHAR(255),
  DATACREAZIONEPDF DATE
);
COMMIT;
