-- Added to the new database's schema to make the template: a table the
-- destination lacks, with rows of its own and an auto-increment key.
CREATE TABLE MonitorIPData (
  MonitorNo INT identity PRIMARY KEY,
  CamerName VARCHAR(40),
  CamerIP VARCHAR(20),
  CamerDate DATETIME
);
INSERT INTO MonitorIPData VALUES (1, 'Lobby camera', '192.168.1.60', '2026-01-05 08:00:00');
INSERT INTO MonitorIPData VALUES (2, 'Gate camera', '192.168.1.61', '2026-01-06');
