SELECT COUNT(*) INTO n FROM DUAL;
IF n > 0 THEN
  s := 'um';
ELSIF n = 0 THEN
  s := 'zero';
ELSE
  s := NULL;
END IF;