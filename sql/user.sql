/*
  User database ("user\user.fdb") kept by the host program: users, per-user and per-company
  settings, and the host's record of the functions it opened.

  Firebird 3, SQL dialect 3, character set NONE.
  Applied to an existing, empty database:  isql-fb -q -i sql/user.sql <database>
  TABSCRIPT is not created here: the session context creates it when it is missing.
*/

SET SQL DIALECT 3;

CREATE GENERATOR IDUTENTICOUNTER;
CREATE GENERATOR IDVESKOLOGFUNZCOUNTER;

/* Users; CODICE is the user number the host passes to the module. */
CREATE TABLE UTENTI (
  CODICE                INTEGER NOT NULL,
  NOMEUTENTE            VARCHAR(30) NOT NULL,
  PWDUTENTE             VARCHAR(64),
  DITTA                 VARCHAR(60),
  NOMECOMPLETO          VARCHAR(60),
  EMAIL                 VARCHAR(80),
  LIVELLO               SMALLINT DEFAULT 0,
  ATTIVO                SMALLINT DEFAULT 1,
  DATAULTIMOACCESSO     TIMESTAMP,
  CONSTRAINT PK_UTENTI PRIMARY KEY (CODICE)
);
CREATE UNIQUE INDEX UQ_UTENTI_NOME ON UTENTI (NOMEUTENTE);

/* Per-user, per-company settings; UTENTE is the user number as text, INTESTAZIONE the company
   name (UTENTI.DITTA). Values read by the module: "Archivio", "Directory bin",
   "Directory tabelle temporanee". */
CREATE TABLE TABTERVANI (
  UTENTE                VARCHAR(10) NOT NULL,
  INTESTAZIONE          VARCHAR(60) NOT NULL,
  PARAMETRO             VARCHAR(60) NOT NULL,
  VALORE                VARCHAR(255),
  DATAULTIMAMODIFICA    TIMESTAMP DEFAULT CURRENT_TIMESTAMP,
  CONSTRAINT PK_TABTERVANI PRIMARY KEY (UTENTE, INTESTAZIONE, PARAMETRO)
);

/* The host's record of every opened function; the module writes its window handle into
   HANDLEFINESTRA of the record whose IDFINESTRA it was given. */
CREATE TABLE VESKOLOGFUNZ (
  IDFINESTRA            INTEGER NOT NULL,
  HANDLEFINESTRA        VARCHAR(20),
  UTENTE                INTEGER,
  FUNZIONE              VARCHAR(60),
  NOMEDLL               VARCHAR(60),
  DATAORAAPERTURA       TIMESTAMP DEFAULT CURRENT_TIMESTAMP,
  DATAORACHIUSURA       TIMESTAMP,
  CONSTRAINT PK_VESKOLOGFUNZ PRIMARY KEY (IDFINESTRA)
);
CREATE INDEX IDX_VESKOLOGFUNZ_UTENTE ON VESKOLOGFUNZ (UTENTE);

COMMIT;
