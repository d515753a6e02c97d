/* The statistics database (user parameter "ArchivioStat"): sales statistics
   by article, customer and month.
   Run on an empty database created with DEFAULT CHARACTER SET WIN1252:
   isql-fb -i stat.sql statistiche.fdb */
SET SQL DIALECT 3;

-- --- Fendor ---
/* Monthly sales of an article to a customer (CLIENTE: the customer code),
   copied from the arcst archive's STATFT: invoiced (CONS), credited (RIEN)
   and net quantities and values, with the customer's class, group, place,
   zone and company name at the time of the copy. */
CREATE TABLE STATVEN (
  ARTICOLO VARCHAR(30),
  ANNO SMALLINT,
  MESE SMALLINT,
  CLIENTE VARCHAR(10),
  AGENTE VARCHAR(10),
  CLASS1 VARCHAR(60),
  CLASS2 VARCHAR(60),
  PROVINCIA VARCHAR(30),
  NAZIONE VARCHAR(30),
  ZONA VARCHAR(100),
  QUANTITACONS NUMERIC(18,4),
  QUANTITARIEN NUMERIC(18,4),
  QUANTITA NUMERIC(18,4),
  VALORECONS NUMERIC(18,4),
  VALORERIEN NUMERIC(18,4),
  VALORE NUMERIC(18,4),
  RAGSOCCLI VARCHAR(100),
  PREZZOMEDIOACQ NUMERIC(18,5),
  VALOREACQ NUMERIC(18,4)
);
CREATE INDEX IX_STATVEN_PERIODO ON STATVEN (ANNO, MESE);
CREATE INDEX IX_STATVEN_CLIENTE ON STATVEN (CLIENTE);

COMMIT;
-- --- end Fendor ---
