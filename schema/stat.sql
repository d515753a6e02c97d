/* The statistics database (user parameter "ArchivioStat"): sales statistics
   and the customer figures kept beside the company database. Every table
   that stores a customer code is listed here with that column, as the
   customer-code conversion of the import workspace widens them.
   Run on an empty database created with DEFAULT CHARACTER SET WIN1252:
   isql-fb -i stat.sql stat.fdb */
SET SQL DIALECT 3;

/* Customer rating figures. */
CREATE TABLE DATIRATING (
  ID INTEGER NOT NULL,
  CODICECLIENTE VARCHAR(30),
  ANNO VARCHAR(4),
  RATING VARCHAR(10),
  FIDO NUMERIC(18,4),
  CONSTRAINT PK_DATIRATING PRIMARY KEY (ID)
);

/* Invoiced-sales targets per customer. */
CREATE TABLE OBIETTIVIFT (
  ID INTEGER NOT NULL,
  CODCLIENTE VARCHAR(30),
  ANNO VARCHAR(4),
  OBIETTIVO NUMERIC(18,4),
  CONSTRAINT PK_OBIETTIVIFT PRIMARY KEY (ID)
);

/* Monthly invoiced sales per article and customer. */
CREATE TABLE STATFT (
  ARTICOLO VARCHAR(40),
  ANNO VARCHAR(4),
  MESE VARCHAR(2),
  CLIENTE VARCHAR(30),
  AGENTE VARCHAR(30),
  CLASSE VARCHAR(30),
  GRUPPO VARCHAR(30),
  PROVINCIA VARCHAR(15),
  NAZIONE VARCHAR(60),
  QUANTITAFT NUMERIC(18,4),
  QUANTITANC NUMERIC(18,4),
  QUANTITA NUMERIC(18,4),
  VALOREFT NUMERIC(18,4),
  VALORENC NUMERIC(18,4),
  VALORE NUMERIC(18,4),
  PREZZOMEDIOACQ NUMERIC(18,5),
  VALOREACQ NUMERIC(18,4)
);

/* STATVEN, the monthly sales per article and customer, is in the Fendor
   section below (the statistics copy fills it). */

/* Invoices mailed to customers. */
CREATE TABLE STOMAILFATT (
  ID INTEGER NOT NULL,
  CODCLI VARCHAR(30),
  IDFATTURA INTEGER,
  DATAINVIO TIMESTAMP,
  INDIRIZZO VARCHAR(120),
  CONSTRAINT PK_STOMAILFATT PRIMARY KEY (ID)
);

COMMIT;

-- --- Fendor ---
/* Monthly sales of an article to a customer (CLIENTE: the customer code),
   copied from the arcst archive's STATFT: invoiced (CONS), credited (RIEN)
   and net quantities and values, with the customer's class, group, place,
   zone and company name at the time of the copy. */
CREATE TABLE STATVEN (
  ARTICOLO VARCHAR(30),
  ANNO SMALLINT,
  MESE SMALLINT,
  CLIENTE VARCHAR(30),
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
