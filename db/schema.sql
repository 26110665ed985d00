-- zemdat: the part of the enterprise database that Trasovka reads.
--
-- The enterprise system keeps its texts in Windows-1250, so every table is
-- cp1250; clients that talk UTF-8 (the mariadb command line) are converted by
-- the server. Every column but the keys has a default and allows NULL, as the
-- enterprise system's tables do, so that hand-made rows need to name only the
-- columns they care about (the server runs in strict mode).
--
-- Loaded with the mariadb client or with the test loader, both of which
-- understand "DELIMITER" lines. Keep comment lines inside a statement free of
-- a trailing ";", the test loader would end the statement there.
--
-- Trasovka creates its own tables at start-up when they are missing:
--   mapa_vyber, the saved lists: id int(6) auto_increment primary key,
--     identrad char(10) (key identrad), typ varchar(3) ("OBJ" or "DL"),
--     cislodokla char(10), vlozil char(19) (the entry stamp), carkod
--     varchar(20) (the barcode);
--   mapa_km, the road distances already asked of the distance service:
--     odkud, kam varchar(100) (the ends as the service was asked: "lat,lng"
--     or the store's place text; primary key), metry, sekundy int, zjisteno
--     datetime (legs older than [Services] DistanceCacheDays are asked again);
--   mapa_sklad_gps, the store places located.

-- Document lines: one row per item of an order. The line's state stavobj is
-- 5 for an open dispatch order and 6 once it is being delivered (delivery notes
-- in dl/dlrad); other states (1 entered, 9 settled) are of no interest to the map.
-- identrad is the line's number as text (digits, given by the enterprise
-- system), the same type as mapa_vyber.identrad and dlrad.ident: the document
-- set is matched against both, and a number compared with a text can use the
-- key of neither side, which turns each of those statements into a full scan
-- of the other table for every line.
CREATE TABLE obj (
  identrad char(10) NOT NULL,
  ode_ico varchar(10) DEFAULT '',
  stavobj tinyint(3) unsigned DEFAULT 1,
  dispozice int(10) unsigned DEFAULT 0,
  dokladd varchar(10) DEFAULT '',
  datum date DEFAULT NULL,
  dealer varchar(5) DEFAULT '',
  druh smallint(5) unsigned DEFAULT 0,
  naz_dru varchar(40) DEFAULT '',
  odruda int(10) unsigned DEFAULT 0,
  naz_odru varchar(40) DEFAULT '',
  gener varchar(3) DEFAULT '',
  nazevosiva varchar(60) DEFAULT '',
  mnozstvi decimal(12,3) DEFAULT 0.000,
  mj varchar(3) DEFAULT '',
  stavskladu decimal(12,3) DEFAULT NULL,
  odb_podnik varchar(60) DEFAULT '',
  odb_sklad varchar(60) DEFAULT '',
  odb_psc varchar(10) DEFAULT '',
  odb_posta varchar(40) DEFAULT '',
  PRIMARY KEY (identrad),
  KEY ode_stav (ode_ico, stavobj),
  KEY dispozice (dispozice),
  KEY odruda (druh, odruda, gener)
) ENGINE=InnoDB DEFAULT CHARSET=cp1250;

-- Delivery notes. stav: 1 entered, 2 weighed, 3 printed, 4 dispatched,
-- 5 invoiced, 6 cancelled.
CREATE TABLE dl (
  cislodokla char(10) NOT NULL,
  dispozice int(10) unsigned DEFAULT 0,
  datum date DEFAULT NULL,
  stav tinyint(3) unsigned DEFAULT 1,
  ode_ico varchar(10) DEFAULT '',
  spz varchar(10) DEFAULT '',
  PRIMARY KEY (cislodokla),
  KEY dispozice (dispozice),
  KEY stav (stav)
) ENGINE=InnoDB DEFAULT CHARSET=cp1250;

-- Delivery note lines. ident is the obj line delivered (its identrad), 0 for
-- items that belong to no order line (pallets, packaging). A line may be
-- delivered in parts, so one ident can have several rows. The key ident also
-- carries the weight and the note number, so that the delivered weights per
-- line are summed from the key alone, without reading the rows.
CREATE TABLE dlrad (
  id int(10) unsigned NOT NULL AUTO_INCREMENT,
  cislodokla char(10) DEFAULT '',
  ident char(10) DEFAULT '0',
  text varchar(60) DEFAULT '',
  hmotnostvn decimal(12,3) DEFAULT 0.000,
  PRIMARY KEY (id),
  KEY ident (ident, hmotnostvn, cislodokla),
  KEY cislodokla (cislodokla)
) ENGINE=InnoDB DEFAULT CHARSET=cp1250;

-- Stored documents. typ: 2 dispatch order, 4 delivery note. cislodokladu is
-- the document's printed label, the number, "/" and the dealer.
CREATE TABLE doklady (
  id int(10) unsigned NOT NULL AUTO_INCREMENT,
  cislodokladu varchar(20) DEFAULT '',
  typ tinyint(3) unsigned DEFAULT 0,
  popis varchar(60) DEFAULT '',
  vlozeno datetime DEFAULT NULL,
  obsah longblob DEFAULT NULL,
  PRIMARY KEY (id),
  KEY doklad (cislodokladu, typ)
) ENGINE=InnoDB DEFAULT CHARSET=cp1250;

-- Postal-code coordinates: "latitude,longitude", or "chyba" for a code that
-- cannot be located. psc is stored as the documents have it (with or without
-- the blank). The key on psc is deliberately not unique: the cache is filled
-- with plain inserts, and two dispatchers geocoding the same new postal code
-- at the same time would otherwise have the second run end on a duplicate key.
CREATE TABLE psc_gps (
  id int(10) unsigned NOT NULL AUTO_INCREMENT,
  psc varchar(10) DEFAULT '',
  gps varchar(40) DEFAULT NULL,
  PRIMARY KEY (id),
  KEY psc (psc)
) ENGINE=InnoDB DEFAULT CHARSET=cp1250;

-- mapa_prikazy(centres, stock): the open dispatch orders of the given centres
-- as the calling connection's temporary table _map_obj.
--   p_strediska  centre ids separated by commas, no blanks ("12,15")
--   p_stav       "A": only lines whose centre has the item in stock (> 0),
--                anything else: all lines
-- _map_obj has the columns of obj followed by gps varchar(40), ozn
-- varchar(1000) and cislodokla char(10), the same layout the delivery-note
-- set has. gps and ozn start empty (NULL) for the caller to fill.
-- cislodokla carries the order's number (dispozice), so that an order is
-- labelled and found by it, and stays NULL for lines not yet given one.
-- Invoker's rights: the procedure only reads obj and writes the caller's own
-- temporary table, and does not depend on its creator's account.
-- The centres are taken one by one and each is read through the key ode_stav,
-- so that the call costs the open lines of those centres, not a pass over
-- every line the enterprise system has ever had. A centre named twice (in
-- any letter case) is read once; empty items of the list name no centre.
DROP PROCEDURE IF EXISTS mapa_prikazy;

DELIMITER $$
CREATE PROCEDURE mapa_prikazy(IN p_strediska varchar(1000), IN p_stav char(1))
  SQL SECURITY INVOKER
BEGIN
  -- In the character set of obj.ode_ico, or the key could not be used.
  DECLARE v_zbyva varchar(1000) CHARACTER SET cp1250 DEFAULT p_strediska;
  DECLARE v_stredisko varchar(1000) CHARACTER SET cp1250;
  DECLARE v_carka int;

  DROP TEMPORARY TABLE IF EXISTS _map_obj;
  CREATE TEMPORARY TABLE _map_obj LIKE obj;
  ALTER TABLE _map_obj ADD gps varchar(40), ADD ozn varchar(1000), ADD cislodokla char(10);

  WHILE v_zbyva IS NOT NULL DO
    SET v_carka = LOCATE(',', v_zbyva);
    IF v_carka = 0 THEN
      SET v_stredisko = v_zbyva, v_zbyva = NULL;
    ELSE
      SET v_stredisko = LEFT(v_zbyva, v_carka - 1), v_zbyva = SUBSTRING(v_zbyva, v_carka + 1);
    END IF;
    IF v_stredisko <> ''
       AND NOT EXISTS (SELECT 1 FROM _map_obj m WHERE m.ode_ico = v_stredisko) THEN
      INSERT INTO _map_obj
        SELECT o.*, NULL, NULL, NULLIF(o.dispozice, 0)
          FROM obj o
         WHERE o.ode_ico = v_stredisko
           AND o.stavobj = 5
           AND (p_stav <> 'A' OR o.stavskladu > 0);
    END IF;
  END WHILE;
END$$
DELIMITER ;
