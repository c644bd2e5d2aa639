s := SUBSTR('abcdef', 2, 3);
n := INSTR(s, 'c') + NVL(LENGTH(:v), 0);
:v := s || n;