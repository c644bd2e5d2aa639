SELECT "a'b", 1..2 FROM DUAL -- '3'
/* 4 '5' */ WHERE X = ''