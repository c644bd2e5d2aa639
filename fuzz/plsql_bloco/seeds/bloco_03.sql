WHILE n < 5 LOOP
  n := n + 1;
  EXIT WHEN n = 3;
END LOOP;
s := LPAD(n, 5, '0') || :v;