-- The new product's database as an earlier release left it: no ModuleUnit
-- table yet and no reader column in IOData; the template brings both.
-- Built on examples/schema/new.sql.
DROP TABLE ModuleUnit;
ALTER TABLE IOData DROP COLUMN No4;
