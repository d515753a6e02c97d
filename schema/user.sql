/* The host's user database (user.fdb): users, their parameters per company
   and the open-window log. TABSCRIPT is created by the session when missing.
   Run on an empty database: isql-fb -i user.sql user.fdb */
SET SQL DIALECT 3;

CREATE TABLE UTENTI (
  CODICE INTEGER NOT NULL,
  NOMEUTENTE VARCHAR(30),
  PWDUTENTE VARCHAR(128),          /* password hash of the host; never clear text */
  DITTA VARCHAR(60),
  AMMINISTRATORE SMALLINT DEFAULT 0,
  CONSTRAINT PK_UTENTI PRIMARY KEY (CODICE)
);

/* One value per user (number as text), company and parameter name. */
CREATE TABLE TABPELMORA (
  UTENTE VARCHAR(15) NOT NULL,
  INTESTAZIONE VARCHAR(60) NOT NULL,
  PARAMETRO VARCHAR(64) NOT NULL,
  VALORE VARCHAR(1024),            /* paths of databases and folders: never cut */
  CONSTRAINT PK_TABPELMORA PRIMARY KEY (UTENTE, INTESTAZIONE, PARAMETRO)
);

/* The host's log of open tool windows: the host prepares the row, the
   library writes the window handle into it. */
CREATE TABLE BRIVOLOGFUNZ (
  IDFINESTRA INTEGER NOT NULL,
  HANDLEFINESTRA VARCHAR(20),
  UTENTE INTEGER,
  FUNZIONE VARCHAR(64),
  DATAORAAPERTURA TIMESTAMP DEFAULT CURRENT_TIMESTAMP,
  CONSTRAINT PK_BRIVOLOGFUNZ PRIMARY KEY (IDFINESTRA)
);

CREATE GENERATOR IDBRIVOLOGFUNZCOUNTER;

COMMIT;
