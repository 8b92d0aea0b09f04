-- The engine's functions are registered by the instance set-up: GetAppId
-- stays in its library (zelsrvfn) until then.
DROP FUNCTION zel.getappid();
