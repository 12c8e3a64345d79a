/*
  Company database ("archivio") of the business suite: the tables, generators and the price
  procedure that the shipping module reads and writes, with the further columns the suite keeps.

  Firebird 3, SQL dialect 3, character set NONE (texts are 8-bit Windows-1252 bytes).
  Applied to an existing, empty database:  isql-fb -q -i sql/company.sql <database>
  (scripts/make-db creates the database and applies this script).

  Column order matters: the DDT exchange file set dumps DDT, RIGHEDDT, DATI_SPEDIZ, CLIENTI and
  ANAMAG with all their columns and the receiving side maps fields to columns by position, so both
  databases must list these tables' columns in the same order. Keep new columns at the end.
*/

SET SQL DIALECT 3;

/* ---------------------------------------------------------------------------------------------
   Generators
   --------------------------------------------------------------------------------------------- */

CREATE GENERATOR CODICETABXCOUNTER;
CREATE GENERATOR IDDDTCOUNTER;
CREATE GENERATOR IDDATISPEDIZCOUNTER;
CREATE GENERATOR IDDDTCARCOUNTER;
CREATE GENERATOR IDANAMAGCOUNTER;
CREATE GENERATOR IDANASERMAGCOUNTER;
CREATE GENERATOR IDRANDOMCODE;
CREATE GENERATOR IDLOG_AGG_TABCOUNTER;
CREATE GENERATOR IDORDCCOUNTER;
CREATE GENERATOR IDMOVORDCOUNTER;
CREATE GENERATOR IDORDFCOUNTER;
CREATE GENERATOR IDPKLISTCOLLICOUNTER;
CREATE GENERATOR IDLISTINICOUNTER;

/* ---------------------------------------------------------------------------------------------
   Parameters and window placement
   --------------------------------------------------------------------------------------------- */

/* Parameter table: one row per parameter name; UTENTE is NULL for company-wide parameters. */
CREATE TABLE TABX (
  CODICE                INTEGER NOT NULL,
  NOME                  VARCHAR(64) NOT NULL,
  TESTO                 VARCHAR(255),
  MEMO                  BLOB SUB_TYPE 1 SEGMENT SIZE 80,
  UTENTE                INTEGER,
  TIPO                  VARCHAR(10),
  NUMERO                BIGINT,
  DATA                  DATE,
  LIVELLO1              SMALLINT,
  LIVELLO2              SMALLINT,
  DATAULTIMAMODIFICA    TIMESTAMP DEFAULT CURRENT_TIMESTAMP,
  CONSTRAINT PK_TABX PRIMARY KEY (CODICE)
);
CREATE INDEX IDX_TABX_NOME ON TABX (NOME);

/* Window placement per window code, user and project (names unquoted: stored upper case). */
CREATE TABLE STOPOS1 (
  CodiceSituazione      INTEGER NOT NULL,
  CodiceUtente          INTEGER NOT NULL,
  CodiceProgetto        INTEGER NOT NULL,
  PosX                  INTEGER,
  PosY                  INTEGER,
  DimX                  INTEGER,
  DimY                  INTEGER,
  CONSTRAINT PK_STOPOS1 PRIMARY KEY (CodiceSituazione, CodiceUtente, CodiceProgetto)
);

/* ---------------------------------------------------------------------------------------------
   Code tables
   --------------------------------------------------------------------------------------------- */

CREATE TABLE PAGAMENT (
  CODICE                VARCHAR(10) NOT NULL,
  DESCRIZIONE           VARCHAR(60),
  TIPOPAGAMENTO         VARCHAR(2),
  NUMERORATE            SMALLINT,
  GIORNIPRIMARATA       SMALLINT,
  GIORNITRARATE         SMALLINT,
  FINEMESE              SMALLINT,
  SCONTOPAGAMENTO       NUMERIC(5,2),
  SPESEINCASSO          NUMERIC(15,2),
  CONSTRAINT PK_PAGAMENT PRIMARY KEY (CODICE)
);

CREATE TABLE AGENTI (
  CODICE                VARCHAR(10) NOT NULL,
  DESCRIZIONE           VARCHAR(60),
  INDIRIZZO             VARCHAR(80),
  CITTA                 VARCHAR(40),
  TELEFONO              VARCHAR(25),
  EMAIL                 VARCHAR(80),
  PERCPROVVIGIONE       NUMERIC(5,2),
  CONSTRAINT PK_AGENTI PRIMARY KEY (CODICE)
);

CREATE TABLE CAUTRAS (
  CODICE                VARCHAR(10) NOT NULL,
  DESCRIZIONE           VARCHAR(60),
  MOVIMENTAMAGAZZINO    SMALLINT,
  CONSTRAINT PK_CAUTRAS PRIMARY KEY (CODICE)
);

CREATE TABLE ASPETTO (
  CODICE                VARCHAR(10) NOT NULL,
  DESCRIZIONE           VARCHAR(60),
  CONSTRAINT PK_ASPETTO PRIMARY KEY (CODICE)
);

CREATE TABLE PORTO (
  CODICE                VARCHAR(10) NOT NULL,
  DESCRIZIONE           VARCHAR(60),
  ADDEBITOSPESE         SMALLINT,
  CONSTRAINT PK_PORTO PRIMARY KEY (CODICE)
);

/* Carriers; DDT.VETTORE holds the code and is compared both quoted and unquoted. */
CREATE TABLE VETTORI (
  CODICE                INTEGER NOT NULL,
  DESCRIZIONE           VARCHAR(60),
  INDIRIZZO             VARCHAR(80),
  CAP                   VARCHAR(10),
  CITTA                 VARCHAR(40),
  PROVINCIA             VARCHAR(2),
  PARTITAIVA            VARCHAR(20),
  ISCRIZIONEALBO        VARCHAR(30),
  TELEFONO              VARCHAR(25),
  EMAIL                 VARCHAR(80),
  CONSTRAINT PK_VETTORI PRIMARY KEY (CODICE)
);

/* Document lines (numbering series); TIPO: 'DDT' outgoing, 'DCAR' incoming, 'ORDF' supplier orders. */
CREATE TABLE LINEE (
  NOME                  VARCHAR(10) NOT NULL,
  TIPO                  VARCHAR(10) NOT NULL,
  DESCRIZIONE           VARCHAR(60),
  ANNO                  SMALLINT,
  ULTIMONUMERO          INTEGER,
  CONSTRAINT PK_LINEE PRIMARY KEY (NOME)
);

/* Document types; COLLEGATOACLIOFOR 'C' customer, 'F' supplier (NULL counts as customer). */
CREATE TABLE TIPIDOC (
  TIPODOCUMENTO         VARCHAR(10) NOT NULL,
  DESCRIZIONE           VARCHAR(60),
  LINEA                 VARCHAR(10),
  COLLEGATOACLIOFOR     VARCHAR(1),
  MOVIMENTAMAGAZZINO    SMALLINT,
  SEGNOMOVIMENTO        SMALLINT,
  CONSTRAINT PK_TIPIDOC PRIMARY KEY (TIPODOCUMENTO)
);

/* ---------------------------------------------------------------------------------------------
   Parties
   --------------------------------------------------------------------------------------------- */

CREATE TABLE CLIENTI (
  CODICE                VARCHAR(20) NOT NULL,
  RAGSOC                VARCHAR(60),
  RAGSOC2               VARCHAR(60),
  INDIRIZZO             VARCHAR(80),
  NUMEROCIVICO          VARCHAR(10),
  CAP                   VARCHAR(10),
  CITTA                 VARCHAR(40),
  PROVINCIA             VARCHAR(2),
  CODICEPAESE           VARCHAR(3),
  PARTITAIVA            VARCHAR(20),
  CODICEFISCALE         VARCHAR(16),
  TELEFONO1             VARCHAR(25),
  TELEFONO2             VARCHAR(25),
  FAX                   VARCHAR(25),
  EMAIL                 VARCHAR(80),
  PEC                   VARCHAR(80),
  CODICEDESTINATARIOSDI VARCHAR(7),
  CODICEPAGAMENTO       VARCHAR(10),
  AGENTE                VARCHAR(10),
  VETTORE               INTEGER,
  FIDO                  NUMERIC(15,2),
  SCONTO1               NUMERIC(5,2),
  LATITUDINE            DOUBLE PRECISION,
  LONGITUDINE           DOUBLE PRECISION,
  BLOCCATO              SMALLINT DEFAULT 0,
  DATAINSERIMENTO       DATE,
  DATAULTIMAMODIFICA    TIMESTAMP,
  NOTE                  BLOB SUB_TYPE 1 SEGMENT SIZE 80,
  CONSTRAINT PK_CLIENTI PRIMARY KEY (CODICE)
);

CREATE TABLE FORNITO (
  CODICE                VARCHAR(20) NOT NULL,
  RAGSOC                VARCHAR(60),
  RAGSOC2               VARCHAR(60),
  INDIRIZZO             VARCHAR(80),
  NUMEROCIVICO          VARCHAR(10),
  CAP                   VARCHAR(10),
  CITTA                 VARCHAR(40),
  PROVINCIA             VARCHAR(2),
  CODICEPAESE           VARCHAR(3),
  PARTITAIVA            VARCHAR(20),
  CODICEFISCALE         VARCHAR(16),
  TELEFONO1             VARCHAR(25),
  TELEFONO2             VARCHAR(25),
  FAX                   VARCHAR(25),
  EMAIL                 VARCHAR(80),
  PEC                   VARCHAR(80),
  CODICEPAGAMENTO       VARCHAR(10),
  IBAN                  VARCHAR(34),
  GIORNICONSEGNA        SMALLINT,
  BLOCCATO              SMALLINT DEFAULT 0,
  DATAINSERIMENTO       DATE,
  DATAULTIMAMODIFICA    TIMESTAMP,
  NOTE                  BLOB SUB_TYPE 1 SEGMENT SIZE 80,
  CONSTRAINT PK_FORNITO PRIMARY KEY (CODICE)
);

/* ---------------------------------------------------------------------------------------------
   Articles, classifications, sizes, serials
   --------------------------------------------------------------------------------------------- */

/* Level 1 of the article classification; DESCRIZIONE is the short key kept in
   ANAMAG.CLASSIFICAZIONE1, DESCRIZIONE3 the kind of goods. */
CREATE TABLE CLASSIFICAZIONE1 (
  CODICE                INTEGER NOT NULL,
  DESCRIZIONE           VARCHAR(20),
  DESCRIZIONE1          VARCHAR(60),
  DESCRIZIONE2          VARCHAR(60),
  DESCRIZIONE3          VARCHAR(60),
  CONSTRAINT PK_CLASSIFICAZIONE1 PRIMARY KEY (CODICE)
);
CREATE INDEX IDX_CLASSIFICAZIONE1_DESCR ON CLASSIFICAZIONE1 (DESCRIZIONE);

/* Levels 2 to 4; CODICECOLLEGAMENTO is the CODICE of the parent row one level up. */
CREATE TABLE CLASSIFICAZIONE2 (
  CODICE                INTEGER NOT NULL,
  DESCRIZIONE           VARCHAR(20),
  DESCRIZIONE1          VARCHAR(60),
  DESCRIZIONE2          VARCHAR(60),
  CODICECOLLEGAMENTO    INTEGER,
  CONSTRAINT PK_CLASSIFICAZIONE2 PRIMARY KEY (CODICE)
);
CREATE INDEX IDX_CLASSIFICAZIONE2_DESCR ON CLASSIFICAZIONE2 (DESCRIZIONE);

CREATE TABLE CLASSIFICAZIONE3 (
  CODICE                INTEGER NOT NULL,
  DESCRIZIONE           VARCHAR(20),
  DESCRIZIONE1          VARCHAR(60),
  DESCRIZIONE2          VARCHAR(60),
  CODICECOLLEGAMENTO    INTEGER,
  CONSTRAINT PK_CLASSIFICAZIONE3 PRIMARY KEY (CODICE)
);
CREATE INDEX IDX_CLASSIFICAZIONE3_DESCR ON CLASSIFICAZIONE3 (DESCRIZIONE);

CREATE TABLE CLASSIFICAZIONE4 (
  CODICE                INTEGER NOT NULL,
  DESCRIZIONE           VARCHAR(20),
  DESCRIZIONE1          VARCHAR(60),
  DESCRIZIONE2          VARCHAR(60),
  CODICECOLLEGAMENTO    INTEGER,
  CONSTRAINT PK_CLASSIFICAZIONE4 PRIMARY KEY (CODICE)
);
CREATE INDEX IDX_CLASSIFICAZIONE4_DESCR ON CLASSIFICAZIONE4 (DESCRIZIONE);

/* Operational size grids: CODICE = ANAMAG.CLASSIFICAZIONE5, DESCRIZIONE2 = ANAMAG.ESTENSIONE. */
CREATE TABLE TAGLIEOPERATIVE (
  CODICE                VARCHAR(20) NOT NULL,
  NRIGA                 INTEGER,
  DESCRIZIONE1          VARCHAR(30),
  DESCRIZIONE2          VARCHAR(3) NOT NULL,
  CONSTRAINT PK_TAGLIEOPERATIVE PRIMARY KEY (CODICE, DESCRIZIONE2)
);

/* Article master. Positions 1-3 and 10-13 are fixed (see the header of this script). */
CREATE TABLE ANAMAG (
  ID                    INTEGER NOT NULL,
  CODICE                VARCHAR(30) NOT NULL,
  ESTENSIONE            VARCHAR(3),
  CODICE2               VARCHAR(30),
  CODICE3               VARCHAR(30),
  DESCRIZIONE1          VARCHAR(80),
  DESCRIZIONE2          VARCHAR(80),
  UDM                   VARCHAR(4),
  CODIVA                INTEGER,
  CLASSIFICAZIONE1      VARCHAR(20),
  CLASSIFICAZIONE2      VARCHAR(20),
  CLASSIFICAZIONE3      VARCHAR(20),
  CLASSIFICAZIONE4      VARCHAR(20),
  CLASSIFICAZIONE5      VARCHAR(20),
  CODICEFORNITORE       VARCHAR(20),
  PREZZOLISTINOFORNITORE NUMERIC(15,5),
  SCONTO1               NUMERIC(5,2),
  SCONTO2               NUMERIC(5,2),
  SCONTO3               NUMERIC(5,2),
  PREZZOACQUISTONETTO   NUMERIC(15,5),
  PREZZOVENDITA         NUMERIC(15,2),
  PESONETTO             DOUBLE PRECISION,
  PESOLORDO             DOUBLE PRECISION,
  VOLUME                NUMERIC(15,5),
  SCORTAMINIMA          NUMERIC(15,3),
  NOMENCLATURACOMBINATA VARCHAR(10),
  PAESEORIGINE          VARCHAR(3),
  STATUS                SMALLINT DEFAULT 0,
  NOTE                  VARCHAR(255),
  DATACREAZIONE         DATE,
  DATAULTIMAMODIFICA    DATE,
  ORAULTIMAMODIFICA     TIME,
  DESCRIZIONEESTESA     BLOB SUB_TYPE 1 SEGMENT SIZE 80,
  CONSTRAINT PK_ANAMAG PRIMARY KEY (ID)
);
CREATE INDEX IDX_ANAMAG_CODICE ON ANAMAG (CODICE, ESTENSIONE);
CREATE INDEX IDX_ANAMAG_CODICE2 ON ANAMAG (CODICE2);

/* Serial register: one row per serialised piece in stock. */
CREATE TABLE ANASERMAG (
  ID                    INTEGER NOT NULL,
  CODICEARTICOLO        VARCHAR(30),
  ESTENSIONECODICE      VARCHAR(3),
  CODICEBARCODE         VARCHAR(40),
  DATAREGISTRAZIONE     DATE,
  IDDOCUMENTOCARICO     INTEGER,
  STATO                 SMALLINT DEFAULT 0,
  CONSTRAINT PK_ANASERMAG PRIMARY KEY (ID)
);
CREATE INDEX IDX_ANASERMAG_BARCODE ON ANASERMAG (CODICEBARCODE);

/* Registry of generated 5-character article codes (CODICE3). */
CREATE TABLE RANDOMCODE (
  ID                    INTEGER NOT NULL,
  CODICE                VARCHAR(5) NOT NULL,
  DATAINSERIMENTO       TIMESTAMP DEFAULT CURRENT_TIMESTAMP,
  CONSTRAINT PK_RANDOMCODE PRIMARY KEY (ID),
  CONSTRAINT UQ_RANDOMCODE_CODICE UNIQUE (CODICE)
);

/* ---------------------------------------------------------------------------------------------
   Prices
   --------------------------------------------------------------------------------------------- */

CREATE TABLE TIPIPR (
  CODICE                INTEGER NOT NULL,
  DESCRIZIONE           VARCHAR(60),
  IVAINCLUSA            SMALLINT DEFAULT 0,
  CONSTRAINT PK_TIPIPR PRIMARY KEY (CODICE)
);

/* Price list rows: ESTENSIONE NULL applies to every extension of the article; a row applies
   from DAQUANTITA pieces on and between its validity dates (NULL = open). */
CREATE TABLE LISTINI (
  ID                    INTEGER NOT NULL,
  TIPOPREZZO            INTEGER NOT NULL,
  CODICEARTICOLO        VARCHAR(30) NOT NULL,
  ESTENSIONE            VARCHAR(3),
  DAQUANTITA            DOUBLE PRECISION DEFAULT 0 NOT NULL,
  DATAINIZIOVALIDITA    DATE,
  DATAFINEVALIDITA      DATE,
  PREZZO                NUMERIC(15,5),
  SCONTO1               NUMERIC(5,2),
  SCONTO2               NUMERIC(5,2),
  SCONTO3               NUMERIC(5,2),
  CONSTRAINT PK_LISTINI PRIMARY KEY (ID)
);
CREATE INDEX IDX_LISTINI_ARTICOLO ON LISTINI (TIPOPREZZO, CODICEARTICOLO);

/* ---------------------------------------------------------------------------------------------
   Outgoing transport documents. Positions 1-6 of DDT, 1-2 of RIGHEDDT and 1, 3 of DATI_SPEDIZ
   are fixed (see the header of this script).
   --------------------------------------------------------------------------------------------- */

CREATE TABLE DDT (
  ID                    INTEGER NOT NULL,
  LINEA                 VARCHAR(10),
  DATADOCUMENTO         DATE,
  NDOCUMENTO            VARCHAR(20),
  CODICECLIENTE         VARCHAR(20),
  CODICEFORNITORE       VARCHAR(20),
  CODICEINTESTATARIOFATT VARCHAR(20),
  TIPODOCUMENTO         VARCHAR(10),
  SERDOC                VARCHAR(20),
  CODICEPAGAMENTO       VARCHAR(10),
  AGENTE                VARCHAR(10),
  CAUSALETRASPORTO      VARCHAR(10),
  PORTO                 VARCHAR(10),
  ASPETTOBENI           VARCHAR(60),
  VETTORE               INTEGER,
  STATUS_SPEDIZ         VARCHAR(20),
  RAGSOCDEST            VARCHAR(60),
  INDIRIZZODEST         VARCHAR(120),
  CITTADEST             VARCHAR(40),
  CAPDEST               VARCHAR(10),
  PROVINCIADEST         VARCHAR(2),
  NAZIONEDEST           VARCHAR(3),
  DATAINIZIOTRASPORTO   DATE,
  ORAINIZIOTRASPORTO    TIME,
  NUMEROCOLLI           INTEGER,
  PESOLORDO             DOUBLE PRECISION,
  PESONETTO             DOUBLE PRECISION,
  VOLUME                NUMERIC(15,5),
  SCONTOCASSA           NUMERIC(5,2),
  TOTALEIMPONIBILE      NUMERIC(15,2),
  TOTALEIVA             NUMERIC(15,2),
  TOTALEDOCUMENTO       NUMERIC(15,2),
  FATTURATO             SMALLINT DEFAULT 0,
  STAMPATO              SMALLINT DEFAULT 0,
  OPERATORE             INTEGER,
  DATAORACREAZIONE      TIMESTAMP,
  NOTE                  BLOB SUB_TYPE 1 SEGMENT SIZE 80,
  CONSTRAINT PK_DDT PRIMARY KEY (ID)
);
CREATE INDEX IDX_DDT_DATA ON DDT (DATADOCUMENTO);
CREATE INDEX IDX_DDT_VETTORE ON DDT (VETTORE);

CREATE TABLE RIGHEDDT (
  CODICEDOCUMENTO       INTEGER NOT NULL,
  NRIGA                 INTEGER NOT NULL,
  CODICEARTICOLO        VARCHAR(30),
  ESTENSIONECODICE      VARCHAR(3),
  CODICEARTICOLOCLIFOR  VARCHAR(30),
  DESCRIZIONE           VARCHAR(80),
  UDM                   VARCHAR(4),
  QUANTITAINCIFRE       DOUBLE PRECISION,
  PREZZOUNITARIO        NUMERIC(15,5),
  SCONTO                NUMERIC(5,2),
  SCONTO2               NUMERIC(5,2),
  SCONTO3               NUMERIC(5,2),
  IMPORTO               NUMERIC(15,2),
  CODIVA                INTEGER,
  AGENTE                INTEGER,
  PERCPROVVIGIONE       NUMERIC(5,2),
  SERIALE               VARCHAR(40),
  CODICECARTONE         VARCHAR(30),
  SERIALECARTONE        VARCHAR(40),
  RIFMOVORD             INTEGER,
  DATACONSEGNA          DATE,
  PESONETTO             DOUBLE PRECISION,
  NOTE                  BLOB SUB_TYPE 1 SEGMENT SIZE 80,
  CONSTRAINT PK_RIGHEDDT PRIMARY KEY (CODICEDOCUMENTO, NRIGA)
);

/* Shipping data of a document: export stamps for the logistics company, DHL service data. */
CREATE TABLE DATI_SPEDIZ (
  ID                    INTEGER NOT NULL,
  LINEA                 VARCHAR(10),
  ID_DOC                INTEGER NOT NULL,
  IDENTIFICATIVO_EXPORT VARCHAR(14),
  DATA_EXPORT           VARCHAR(10),
  SOGGETTO_EXPORT       VARCHAR(20),
  RIF_ORD_DEST          VARCHAR(20),
  SHIPMENTREFERENCE     VARCHAR(40),
  IDENTIFICATIVOCONSEGNARAGGRUPP VARCHAR(60),
  CONTATTO              VARCHAR(60),
  CODICEPRODOTTODHL     VARCHAR(5),
  VALOREPERDOGANA       NUMERIC(15,2),
  VALUTAPERDOGANA       VARCHAR(15),
  MOTIVOESPORTAZIONE    VARCHAR(1),
  IVAMITTENTE           VARCHAR(40),
  FLAGRICHIESTACONTRASSEGNO SMALLINT DEFAULT 0,
  VALORECONTRASSEGNO    NUMERIC(15,2),
  VALUTACONTRASSEGNO    VARCHAR(5),
  MODOINCASSOCONTRASSEGNO VARCHAR(5),
  DESCRIZIONE           VARCHAR(60),
  NUMEROCOLLI           INTEGER,
  PESOTOTALE            DOUBLE PRECISION,
  VOLUMETOTALE          NUMERIC(15,5),
  DATARITIRO            DATE,
  ORARITIRODA           TIME,
  ORARITIROA            TIME,
  DATAORAREGISTRAZIONE  TIMESTAMP,
  NOTESPEDIZIONE        BLOB SUB_TYPE 1 SEGMENT SIZE 80,
  CONSTRAINT PK_DATI_SPEDIZ PRIMARY KEY (ID)
);
CREATE INDEX IDX_DATI_SPEDIZ_DOC ON DATI_SPEDIZ (ID_DOC);

/* Selection sessions of the shipping desks: 17-digit stamp yyyymmddhhnnsszzz per window. The
   stamp is written both as a quoted text and as an unquoted number; a BIGINT takes both exactly
   and orders them like time. No key: rows of several sessions coexist. */
CREATE TABLE SPEDIZDDT_SESSIONE (
  SESSIONE              BIGINT NOT NULL,
  IDDDT                 INTEGER NOT NULL
);
CREATE INDEX IDX_SPEDIZDDT_SESSIONE ON SPEDIZDDT_SESSIONE (SESSIONE);

/* The journal of the exchanges: one record per send, receipt load, import and article export,
   and the documents each took. The module makes these in a company database that lacks them. */
CREATE TABLE SPEDIZ_REGISTRO (
  ID          VARCHAR(38) NOT NULL PRIMARY KEY,
  QUANDO      TIMESTAMP NOT NULL,
  UTENTE      INTEGER,
  NOMEUTENTE  VARCHAR(40),
  POSTAZIONE  VARCHAR(100),
  TIPO        VARCHAR(20) NOT NULL,
  ESITO       VARCHAR(12) NOT NULL,
  TIMBRO      VARCHAR(60),
  FILES       VARCHAR(4000),
  RIFERIMENTO VARCHAR(200),
  INVIO       VARCHAR(38),
  DOCUMENTI   INTEGER NOT NULL,
  MESSAGGIO   VARCHAR(8000)
);
CREATE TABLE SPEDIZ_REGISTRO_DDT (
  IDREGISTRO VARCHAR(38) NOT NULL,
  IDDDT      INTEGER NOT NULL,
  PRIMARY KEY (IDREGISTRO, IDDDT)
);
CREATE INDEX IDX_SPEDIZ_REGISTRO_QUANDO ON SPEDIZ_REGISTRO (QUANDO);
CREATE INDEX IDX_SPEDIZ_REGISTRO_DDT ON SPEDIZ_REGISTRO_DDT (IDDDT);

/* Carton types and the parcels of the packing lists. */
CREATE TABLE TIPICARTONI (
  CODICE                VARCHAR(10) NOT NULL,
  DESCRIZIONE           VARCHAR(60),
  PESO                  NUMERIC(15,3),
  LUNGHEZZA             NUMERIC(15,2),
  ALTEZZA               NUMERIC(15,2),
  PROFONDITA            NUMERIC(15,2),
  CONSTRAINT PK_TIPICARTONI PRIMARY KEY (CODICE)
);

CREATE TABLE PKLISTCOLLI (
  ID                    INTEGER NOT NULL,
  CODICE                VARCHAR(40),
  TIPOCARTONE           VARCHAR(10),
  LINEADOC              VARCHAR(10),
  IDDOC                 INTEGER,
  NUMEROCOLLO           SMALLINT,
  PESOEFFETTIVO         DOUBLE PRECISION,
  DATAORACHIUSURA       TIMESTAMP,
  CONSTRAINT PK_PKLISTCOLLI PRIMARY KEY (ID)
);
CREATE INDEX IDX_PKLISTCOLLI_DOC ON PKLISTCOLLI (LINEADOC, IDDOC);

/* ---------------------------------------------------------------------------------------------
   Orders
   --------------------------------------------------------------------------------------------- */

CREATE TABLE ORDC (
  ID                    INTEGER NOT NULL,
  LINEA                 VARCHAR(10),
  DATADOCUMENTO         DATE,
  NDOCUMENTO            VARCHAR(20),
  CODICECLIENTE         VARCHAR(20),
  NUMEROORDINECLI       VARCHAR(30),
  DATAORDINECLI         DATE,
  DATACONSEGNA          DATE,
  TOTALEIMPONIBILE      NUMERIC(15,2),
  NOTE                  BLOB SUB_TYPE 1 SEGMENT SIZE 80,
  CONSTRAINT PK_ORDC PRIMARY KEY (ID)
);

/* Order movements: one per order line; RIFIDDOC = ORDC.ID. */
CREATE TABLE MOVORD (
  ID                    INTEGER NOT NULL,
  RIFIDDOC              INTEGER NOT NULL,
  NRIGA                 INTEGER,
  CODICEARTICOLO        VARCHAR(30),
  ESTENSIONECODICE      VARCHAR(3),
  QUANTITA              DOUBLE PRECISION,
  QUANTITAEVASA         DOUBLE PRECISION,
  PREZZOUNITARIO        NUMERIC(15,5),
  DATACONSEGNA          DATE,
  CONSTRAINT PK_MOVORD PRIMARY KEY (ID)
);
CREATE INDEX IDX_MOVORD_DOC ON MOVORD (RIFIDDOC);

CREATE TABLE ORDF (
  ID                    INTEGER NOT NULL,
  LINEA                 VARCHAR(10),
  DATADOCUMENTO         DATE,
  NDOCUMENTO            VARCHAR(20),
  CODICEFORNITORE       VARCHAR(20),
  TIPODOCUMENTO         VARCHAR(10),
  DATACONSEGNA          DATE,
  TOTALEIMPONIBILE      NUMERIC(15,2),
  NOTE                  BLOB SUB_TYPE 1 SEGMENT SIZE 80,
  CONSTRAINT PK_ORDF PRIMARY KEY (ID)
);

/* Supplier order lines: one serialised piece per line once serials are generated. */
CREATE TABLE RIGHEORDF (
  CODICEDOCUMENTO       INTEGER NOT NULL,
  NRIGA                 INTEGER NOT NULL,
  CODICEARTICOLO        VARCHAR(30),
  ESTENSIONECODICE      VARCHAR(3),
  DESCRIZIONE           VARCHAR(80),
  UDM                   VARCHAR(4),
  QUANTITA              DOUBLE PRECISION,
  PREZZOUNITARIO        NUMERIC(15,5),
  SERIALE               VARCHAR(40),
  DATACONSEGNA          DATE,
  CONSTRAINT PK_RIGHEORDF PRIMARY KEY (CODICEDOCUMENTO, NRIGA)
);

/* ---------------------------------------------------------------------------------------------
   Incoming transport documents (goods receipts)
   --------------------------------------------------------------------------------------------- */

CREATE TABLE DDTCAR (
  ID                    INTEGER NOT NULL,
  LINEA                 VARCHAR(10),
  DATADOCUMENTO         DATE,
  NDOCUMENTO            VARCHAR(20),
  CODICEFORNITORE       VARCHAR(20),
  TIPODOCUMENTO         VARCHAR(10),
  SERDOC                VARCHAR(20),
  FATTURATO             SMALLINT DEFAULT 0,
  STAMPATO              SMALLINT DEFAULT 0,
  SCARICATO             SMALLINT DEFAULT 0,
  GENERARENOTEESENZIONE SMALLINT DEFAULT 0,
  OPERATORE             INTEGER,
  DATAARRIVOMERCE       DATE,
  TOTALEIMPONIBILE      NUMERIC(15,2),
  TOTALEIVA             NUMERIC(15,2),
  DATAORACREAZIONE      TIMESTAMP DEFAULT CURRENT_TIMESTAMP,
  NOTE                  BLOB SUB_TYPE 1 SEGMENT SIZE 80,
  CONSTRAINT PK_DDTCAR PRIMARY KEY (ID)
);

/* Receipts being loaded: a row per line, supplier, number and date, only while its load runs
   (inserted by a transaction of its own and rolled back once the load has committed), so that two
   loads of one receipt on two workstations never both pass the check for a loaded document. */
CREATE TABLE SPEDIZDDTCAR_BLOCCO (
  LINEA           VARCHAR(10) NOT NULL,
  CODICEFORNITORE VARCHAR(20) NOT NULL,
  NDOCUMENTO      VARCHAR(20) NOT NULL,
  DATADOCUMENTO   DATE NOT NULL,
  CONSTRAINT PK_SPEDIZDDTCAR_BLOCCO PRIMARY KEY (LINEA, CODICEFORNITORE, NDOCUMENTO, DATADOCUMENTO)
);

CREATE TABLE RIGHEDDTCAR (
  CODICEDOCUMENTO       INTEGER NOT NULL,
  NRIGA                 INTEGER NOT NULL,
  CODICEARTICOLO        VARCHAR(30),
  ESTENSIONECODICE      VARCHAR(3),
  CODICEARTICOLOCLIFOR  VARCHAR(30),
  DESCRIZIONE           VARCHAR(50),
  UDM                   VARCHAR(4),
  QUANTITAINCIFRE       DOUBLE PRECISION,
  PREZZOUNITARIO        NUMERIC(15,5),
  SCONTO                NUMERIC(5,2),
  SCONTO2               NUMERIC(5,2),
  SCONTO3               NUMERIC(5,2),
  IMPORTO               NUMERIC(15,2),
  CODIVA                INTEGER,
  AGENTE                INTEGER,
  PERCPROVVIGIONE       NUMERIC(5,2),
  SERIALE               VARCHAR(40),
  CODICECARTONE         VARCHAR(30),
  SERIALECARTONE        VARCHAR(40),
  CONSTRAINT PK_RIGHEDDTCAR PRIMARY KEY (CODICEDOCUMENTO, NRIGA)
);

/* ---------------------------------------------------------------------------------------------
   Log of the code-table changes made by imports
   --------------------------------------------------------------------------------------------- */

CREATE TABLE LOG_AGG_TAB (
  ID                    INTEGER NOT NULL,
  DATA                  DATE,
  ORA                   VARCHAR(8),
  OPERATORE             INTEGER,
  NOME_TABELLA          VARCHAR(31),
  CODICE                VARCHAR(20),
  DESCRIZIONE           VARCHAR(60),
  DESCRIZIONE_OLD       VARCHAR(60),
  NOME_FILE_DATI        VARCHAR(1024),
  CONSTRAINT PK_LOG_AGG_TAB PRIMARY KEY (ID)
);

COMMIT;

/* ---------------------------------------------------------------------------------------------
   Price search: the discounted price of an article for a price type, a quantity and a date.
   Extension: the article's extension, '0' or NULL when the article has none; price rows for the
   exact extension win over rows for any extension (ESTENSIONE NULL), then the most recent
   validity start, then the highest quantity break not above the requested quantity.
   Always returns one row; PREZZOSCONTATO is NULL when no price applies.
   --------------------------------------------------------------------------------------------- */

SET TERM ^ ;

CREATE PROCEDURE TROVAPREZZICONSCONTI (
  TIPOPREZZO            INTEGER,
  CODICEARTICOLO        VARCHAR(30),
  ESTENSIONE            VARCHAR(10),
  QUANTITA              DOUBLE PRECISION,
  DATARIFERIMENTO       DATE
)
RETURNS (
  PREZZO                NUMERIC(15,5),
  SCONTO1               NUMERIC(5,2),
  SCONTO2               NUMERIC(5,2),
  SCONTO3               NUMERIC(5,2),
  PREZZOSCONTATO        NUMERIC(15,2)
)
AS
  DECLARE VARIABLE V NUMERIC(18,6);
BEGIN
  PREZZO = NULL;
  SCONTO1 = NULL;
  SCONTO2 = NULL;
  SCONTO3 = NULL;
  PREZZOSCONTATO = NULL;
  IF (QUANTITA IS NULL) THEN
    QUANTITA = 1;
  IF (DATARIFERIMENTO IS NULL) THEN
    DATARIFERIMENTO = CURRENT_DATE;

  SELECT FIRST 1 L.PREZZO, L.SCONTO1, L.SCONTO2, L.SCONTO3
    FROM LISTINI L
    WHERE L.TIPOPREZZO = :TIPOPREZZO
      AND L.CODICEARTICOLO = :CODICEARTICOLO
      AND (L.ESTENSIONE IS NULL OR L.ESTENSIONE = :ESTENSIONE)
      AND L.DAQUANTITA <= :QUANTITA
      AND (L.DATAINIZIOVALIDITA IS NULL OR L.DATAINIZIOVALIDITA <= :DATARIFERIMENTO)
      AND (L.DATAFINEVALIDITA IS NULL OR L.DATAFINEVALIDITA >= :DATARIFERIMENTO)
    ORDER BY
      CASE WHEN L.ESTENSIONE IS NULL THEN 1 ELSE 0 END,
      L.DATAINIZIOVALIDITA DESC NULLS LAST,
      L.DAQUANTITA DESC
    INTO :PREZZO, :SCONTO1, :SCONTO2, :SCONTO3;

  IF (PREZZO IS NOT NULL) THEN
  BEGIN
    /* One step per discount, in fixed point, so that large prices cannot overflow the scale. */
    V = PREZZO;
    V = V * (100 - COALESCE(SCONTO1, 0)) / 100;
    V = V * (100 - COALESCE(SCONTO2, 0)) / 100;
    V = V * (100 - COALESCE(SCONTO3, 0)) / 100;
    PREZZOSCONTATO = ROUND(V, 2);
  END
  SUSPEND;
END^

SET TERM ; ^

COMMIT;
