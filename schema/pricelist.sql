/* The price-list archive (user parameter "Directory listino") and the
   databases of the same layout: the second price-list database and PX
   supplier catalogue ("Directory listino PX") and the Fendor price-list
   database ("Directory listino FENDOR").
   Run on an empty database created with DEFAULT CHARACTER SET WIN1252:
   isql-fb -i pricelist.sql listino.fdb
   LISTINO holds one entry per supplier article: CODICE (the supplier's
   article code) with CODICEFORN (the supplier). The columns from ID to
   CLASSIFICAZIONE6 come first and in this order (the merge of two price-list
   databases reads them by position); then the currency columns, the unit and
   VAT code; then the columns of a supplier catalogue as the PX catalogue
   keeps them (two descriptions, the price in its currency, class and
   group). */
SET SQL DIALECT 3;

CREATE TABLE LISTINO (
  ID INTEGER NOT NULL,
  CODICE VARCHAR(30),
  CODICEART2 VARCHAR(30),
  CODICEART3 VARCHAR(30),
  CODICEFORN VARCHAR(20),
  DESCRIZIONE VARCHAR(250),
  PRLISTINO NUMERIC(18,5),
  SCONTO1 NUMERIC(18,5),
  SCONTO2 NUMERIC(18,5),
  SCONTO3 NUMERIC(18,5),
  PRACQNETTO NUMERIC(18,5),
  PERCONERI NUMERIC(18,5),
  NETPIUONER NUMERIC(18,5),
  PERCRICVEN NUMERIC(18,5),
  PREZZOVEN NUMERIC(18,5),
  NOTE VARCHAR(1000),
  INFO1 VARCHAR(100),
  INFO2 VARCHAR(100),
  INFO3 VARCHAR(100),
  INFO4 NUMERIC(18,5),
  INFO5 NUMERIC(18,5),
  INFO6 NUMERIC(18,5),
  CLASSIFICAZIONE1 VARCHAR(60),
  CLASSIFICAZIONE2 VARCHAR(60),
  CLASSIFICAZIONE3 VARCHAR(60),
  CLASSIFICAZIONE4 VARCHAR(60),
  CLASSIFICAZIONE5 VARCHAR(60),
  CLASSIFICAZIONE6 VARCHAR(60),
  PREZZOINVALUTA NUMERIC(18,5),
  CODICEVALUTA VARCHAR(10),
  CAMBIO NUMERIC(18,6),
  UDM VARCHAR(30),
  CODIVA VARCHAR(30),
  PRIMADESCRIZIONE VARCHAR(120),
  SECONDADESCRIZIONE VARCHAR(120),
  PREZZOLISTINOINVALUTA NUMERIC(18,5),
  PERCRICARICOVENDITA NUMERIC(18,5),
  UNITADIMISURA VARCHAR(30),
  CLASSE VARCHAR(60),
  GRUPPO VARCHAR(60),
  CONSTRAINT PK_LISTINO PRIMARY KEY (ID)
);
CREATE INDEX IX_LISTINO_CODICE ON LISTINO (CODICE, CODICEFORN);
CREATE GENERATOR CONTATOREIDLISTINO;

/* The comparison tool adds rows without an identifier of its own: they take
   the generator's next value. */
SET TERM ^ ;
CREATE TRIGGER LISTINO_BI FOR LISTINO ACTIVE BEFORE INSERT POSITION 0
AS
BEGIN
  IF (NEW.ID IS NULL) THEN NEW.ID = GEN_ID(CONTATOREIDLISTINO, 1);
END^
SET TERM ; ^

COMMIT;

-- --- Fendor ---
/* The second description of the KVD catalogue copy. The host's price-list
   form adds it when it is opened; here it is part of the archive. */
ALTER TABLE LISTINO ADD DESCRIZIONE1 VARCHAR(120);

COMMIT;
-- --- end Fendor ---
