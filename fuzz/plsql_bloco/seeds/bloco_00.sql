n := 1;
FOR i IN 1..10 LOOP
  n := n * 2;
END LOOP;
:v := TO_CHAR(n);