-- The table that `orvantis-datasource create-table` makes, with its one
-- record, in the database of the connection; read by the PostgreSQL benchmarks.
CREATE TABLE scid ("Data" bytea CHECK (octet_length("Data") = 16),
                   "Slot" integer NOT NULL DEFAULT 1 PRIMARY KEY CHECK ("Slot" = 1));
INSERT INTO scid ("Data") VALUES ('\x000102030405060708090a0b0c0d0e0f');
GRANT SELECT, INSERT ON scid TO orvantis;
VACUUM ANALYZE scid;
CHECKPOINT;
