/* A price-list database: the price-list archive (user parameter "Directory
   listino", connection 2 of the import workspace), the PX price list merged
   into it ("Directory listino PX", connection 3) and the Fendor price list of
   the comparison tool ("Directory listino FENDOR"). All of them hold the one
   table LISTINO, defined here with every column the tools read or write.
   Run on an empty database created with DEFAULT CHARACTER SET WIN1252:
   isql-fb -i pricelist.sql listino.fdb
   A price-list entry is identified by CODICE (the supplier's article code)
   together with CODICEFORN (the supplier); the pair is not unique: the copy
   from the legacy archive adds its entries again when run twice. */
SET SQL DIALECT 3;

CREATE TABLE LISTINO (
  ID INTEGER NOT NULL,
  CODICE VARCHAR(30),
  CODICEART2 VARCHAR(30),
  CODICEART3 VARCHAR(30),
  CODICEFORN VARCHAR(10),
  DESCRIZIONE VARCHAR(100),
  PRLISTINO NUMERIC(18,5),
  SCONTO1 NUMERIC(18,5),
  SCONTO2 NUMERIC(18,5),
  SCONTO3 NUMERIC(18,5),
  PRACQNETTO NUMERIC(18,5),
  PERCONERI NUMERIC(18,5),
  NETPIUONER NUMERIC(18,5),
  PERCRICVEN NUMERIC(18,5),
  PREZZOVEN NUMERIC(18,5),
  NOTE VARCHAR(255),
  INFO1 VARCHAR(60),
  INFO2 VARCHAR(60),
  INFO3 VARCHAR(60),
  INFO4 NUMERIC(18,5),
  INFO5 NUMERIC(18,5),
  INFO6 NUMERIC(18,5),
  CLASSIFICAZIONE1 VARCHAR(30),
  CLASSIFICAZIONE2 VARCHAR(30),
  CLASSIFICAZIONE3 VARCHAR(30),
  CLASSIFICAZIONE4 VARCHAR(30),
  CLASSIFICAZIONE5 VARCHAR(30),
  CLASSIFICAZIONE6 VARCHAR(30),
  /* Written by the copy from the legacy archive and by the Fendor catalogue. */
  PREZZOINVALUTA NUMERIC(18,5),
  CODICEVALUTA VARCHAR(10),
  CAMBIO NUMERIC(18,6),
  UDM VARCHAR(10),
  CODIVA VARCHAR(10),
  /* The Fendor / PX layout: descriptions, currency price, mark-up, unit,
     class and group as that system names them. */
  PRIMADESCRIZIONE VARCHAR(60),
  SECONDADESCRIZIONE VARCHAR(60),
  PREZZOLISTINOINVALUTA NUMERIC(18,5),
  PERCRICARICOVENDITA NUMERIC(18,5),
  UNITADIMISURA VARCHAR(10),
  CLASSE VARCHAR(30),
  GRUPPO VARCHAR(30),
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
