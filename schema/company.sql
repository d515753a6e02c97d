/* The company database (archivio.fdb) as the tools of this library use it.
   Run on an empty database created with DEFAULT CHARACTER SET WIN1252:
   isql-fb -i company.sql archivio.fdb
   Each table the tools write is added below, with column types that accept
   the values the tools write. */
SET SQL DIALECT 3;

/* Company values: one company-wide row (UTENTE null) and one row per user
   (user number as text) per name. */
CREATE TABLE TABX (
  CODICE INTEGER NOT NULL,
  NOME VARCHAR(64) NOT NULL,
  TESTO VARCHAR(1024),
  UTENTE VARCHAR(15),
  CONSTRAINT PK_TABX PRIMARY KEY (CODICE)
);
CREATE INDEX IX_TABX_NOME ON TABX (NOME);
CREATE GENERATOR CODICETABXCOUNTER;

COMMIT;
