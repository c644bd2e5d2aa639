// One table of worked examples per bank: check digit, free field and the five printed fields.
// Values not quoted from the banks' own examples are worked out by hand from each rule; "k"
// counts positions from the right, "w" is the weight there. Field order of a row:
// ag dvag posto conta dvconta tipoconta tipocontrato contrato dvcontrato corr agcorr uso ced
// dvced conv emp cart nosso parcela juliana venc especie cobrancaRegistrada tipoImpressao ced7
// imprimirDigito regraPadrao.
#include <gtest/gtest.h>

#include "gbFixture.h"
#include "platform/rtl/SysUtils.h"

namespace {

using gbteste::Confere;

// yy(today) of the 422 correspondent rules.
TDateTime Relogio() { return EncodeDate(2026, 6, 15) + 0.5; }
struct RelogioFixo {
  RelogioFixo() { SetClock(Relogio); }
  ~RelogioFixo() { SetClock(nullptr); }
};

TEST(RegrasBancos, Banco001) {
  Confere("001", {
      // The typed-line example's free field. nosso(11): 2 + 0 + 36 + 40 + 42 + 42 + 40 + 36 + 6
      // + 6 + 4 = 254, r 1 -> 0.
      {{.ag = "2345", .dvag = "6", .ced = "67890123", .dvced = "7", .conv = "123456", .cart = "45",
        .nosso = "12345678901"},
       {"0", "1234567890123456789012345", "2345-6/67890123-7", "12345678901", "45", "DM", "U1"}},
      // An agreement of 7 characters: nosso(17); 5*2 = 10, r 10 -> 1; the digit printed.
      {{.ag = "2345", .dvag = "6", .ced = "67890123", .dvced = "7", .conv = "1234567", .cart = "45",
        .nosso = "5", .imprimirDigito = 1},
       {"1", "0000000000000000000000545", "2345-6/67890123-7", "00000000000000005-1", "45", "DM", "U1"}},
  });
}

TEST(RegrasBancos, Banco004) {
  Confere("004", {
      // nosso(7) 1234567: 14 + 18 + 20 + 20 + 18 + 14 + 8 = 112, r 2 -> 9.
      {{.ag = "12", .dvag = "3", .conta = "4567", .dvconta = "8", .ced = "99", .dvced = "1", .cart = "2",
        .nosso = "1234567"},
       {"9", "0012000456781234567902000", "0012-3/0000099-1", "1234567-9", "02", "DM", "U1"}},
  });
}

TEST(RegrasBancos, Banco021) {
  Confere("021", {
      // The bank's example. d1 of the nosso número: 156, r 2 -> 9; d2 over 123456789 with
      // weights 2..10: 210, r 1 -> 0.
      {{.ag = "12", .conta = "1234567890", .dvconta = "1", .ced = "55", .dvced = "3", .cart = "2",
        .nosso = "12345678"},
       {"90", "1234567812345678901402131", "0012/00000000055-3", "12345678-90", "02", "DM", "U1"}},
      // k = 0000000000000000300 4021: d1 sums 2 + 2 + 0 + 4 + 6 = 14 -> 6; R11(k + 6, 7) =
      // 12 + 3 + 8 + 24 + 9 = 56, r 1, so d1 becomes 7: 58, r 3 -> d2 8.
      {{.conta = "30", .dvconta = "0", .ced = "55", .dvced = "3", .cart = "2", .nosso = "0"},
       {"00", "0000000000000000300402178", "0000/00000000055-3", "00000000-00", "02", "DM", "U1"}},
  });
}

TEST(RegrasBancos, Banco033) {
  Confere("033", {
      // The bank's example: 7 characters, five zeros; 112, r 2 -> 9.
      {{.ag = "12", .ced = "1234567", .cart = "101", .nosso = "1234567"},
       {"9", "9123456700000123456790101", "0012/1234567", "1234567-9", "101", "DM", "U1"}},
      // 8 characters: nosso(12) 000012345678: 16 + 21 + 24 + 25 + 24 + 21 + 16 + 9 = 156, r 2
      // -> 9; a code of 8 characters prints in 9 and gives its last 7 to the free field.
      {{.ag = "12", .ced = "12345678", .cart = "101", .nosso = "12345678"},
       {"9", "9234567800001234567890101", "0012/012345678", "000012345678-9", "101", "DM", "U1"}},
  });
}

TEST(RegrasBancos, Banco094) {
  Confere("094", {
      // 09 0000000123: 6 + 6 + 4 + 9*6 (k11) = 70, r 4 -> 7.
      {{.ag = "1234", .dvag = "5", .ced = "55", .dvced = "1", .cart = "9", .nosso = "123"},
       {"7", "0000000000550000000123093", "1234-5/0000055-1", "0000000123-7", "09", "DM", "00000U1"}},
      // nosso(10) keeps the last ten, the print the first ten. 09 3456789012: 4 + 3 + 0 + 45 +
      // 48 + 49 + 12 + 15 + 16 + 15 + 54 + 0 = 261, r 8 -> 3. No bank use: unchanged.
      {{.ag = "1234", .dvag = "5", .uso = "", .ced = "55", .dvced = "1", .cart = "9", .nosso = "123456789012"},
       {"3", "0000000000553456789012093", "1234-5/0000055-1", "1234567890-3", "09", "DM", "US0"}},
  });
}

TEST(RegrasBancos, Banco104) {
  Confere("104", {
      // The bank's example: the code in 6 positions and its digit.
      {{.ag = "12", .ced = "123456", .dvced = "7", .cart = "1", .nosso = "14000000000000123"},
       {"1", "1234567000100040000001231", "0012/123456-7", "14000000000000123-1", "1 ", "DM", "U1"}},
      // Seven positions, digit left out: 0123456 000 1 000 4 000000123: 6 + 6 + 4 + 4*3 (k10) +
      // 1*7 (k14) + 6*3 + 5*4 + 4*5 + 3*6 + 2*7 + 1*8 = 133, r 1 -> 0.
      {{.ag = "12", .ced = "123456", .dvced = "7", .cart = "1", .nosso = "14000000000000123",
        .especie = edFatura, .ced7 = true},
       {"1", "0123456000100040000001230", "0012/0123456-7", "14000000000000123-1", "1 ", "FAT", "U1"}},
      // A kind of document without a code empties the output.
      {{.ag = "12", .ced = "123456", .dvced = "7", .cart = "1", .nosso = "14000000000000123",
        .especie = edOutros},
       {"1", "1234567000100040000001231", "0012/123456-7", "14000000000000123-1", "1 ", "", "U1"}},
  });
}

// 09 + nosso(11) under R11(., 7): the 9 sits at k12 (w7), 63; a last digit d adds 2d.
// 123: 63 + 6 + 6 + 4 = 79, r 2 -> 9; 2: 67, r 1 -> P; 7: 77, r 0 -> 0.
TEST(RegrasBancos, Banco133) {
  Confere("133", {
      {{.ag = "1234", .dvag = "5", .conta = "12345", .ced = "77", .dvced = "1", .cart = "9", .nosso = "123"},
       {"9", "1234090000000012300123450", "1234-5/0000077-1", "09/00000000123-9", "09", "DM", "  U1 "}},
      {{.ag = "1234", .dvag = "5", .conta = "12345", .ced = "77", .dvced = "1", .cart = "9", .nosso = "2"},
       {"P", "1234090000000000200123450", "1234-5/0000077-1", "09/00000000002-P", "09", "DM", "  U1 "}},
      {{.ag = "1234", .dvag = "5", .conta = "12345", .ced = "77", .dvced = "1", .cart = "9", .nosso = "7"},
       {"0", "1234090000000000700123450", "1234-5/0000077-1", "09/00000000007-0", "09", "DM", "  U1 "}},
  });
}

TEST(RegrasBancos, Banco208) {
  const RelogioFixo relogio;
  Confere("208", {
      // No correspondent: as bank 237's example.
      {{.ag = "1234", .dvag = "5", .conta = "12345", .ced = "77", .dvced = "1", .cart = "9", .nosso = "123"},
       {"9", "1234090000000012300123450", "1234-5/0000077-1", "09/00000000123-9", "09", "DM", "  U1 "}},
      // Correspondent 229: the beneficiary code takes the account's place.
      {{.ag = "1234", .dvag = "5", .conta = "12345", .corr = "229", .ced = "77", .dvced = "1", .cart = "9",
        .nosso = "123"},
       {"9", "1234090000000012300000770", "1234-5/0000077-1", "09/00000000123-9", "09", "DM", "  U1 "}},
      // Correspondent 422 in 2026: Modulo11Variante(00000123) = 16, r 5 -> 6; 09 26 00000123 6:
      // 12 + 9 + 8 + 5 + 6*5 (k10) + 2*6 + 9*7 = 139, r 7 -> 4.
      {{.ag = "1234", .dvag = "5", .conta = "12345", .corr = "422", .ced = "77", .dvced = "1", .cart = "9",
        .nosso = "123"},
       {"4", "1234092600000123600123450", "1234-5/0000077-1", "09/00000000123-4", "09", "DM", "  U1 "}},
  });
}

// Banks 212, 224, 246, 594, 604, 637, 643 and 707 share digit and free field:
// Modulo10(0012 001 0000000045): 1 + 4 + 2 (k11) + 2 (k14) + 2 (k15) = 11 -> 9.
#define GB_AG_CART3 .ag = "12", .dvag = "3", .ced = "56", .dvced = "7", .conv = "789", .cart = "1", .nosso = "45"
constexpr const char* kLivreAgCart3 = "0012001000078900000000459";

TEST(RegrasBancos, Banco212) {
  Confere("212", {{{GB_AG_CART3}, {"9", kLivreAgCart3, "00012/000000567", "00123/001/0000000045-9", "001", "DM", "U1"}}});
}

TEST(RegrasBancos, Banco224) {
  Confere("224", {{{GB_AG_CART3}, {"9", kLivreAgCart3, "0012/0000000567", "0012/001/0000000045-9", "001", "DM", "  U1 "}}});
}

TEST(RegrasBancos, Banco237) {
  const RelogioFixo relogio;
  Confere("237", {
      // The bank's example; the other-cases print.
      {{.ag = "1234", .dvag = "5", .conta = "12345", .ced = "77", .dvced = "1", .cart = "9", .nosso = "123"},
       {"9", "1234090000000012300123450", "1234-5/0000077-1", "09/00000000123-9", "09", "DM", "  U1 "}},
      // r 1 -> P, printed by the standard rule.
      {{.ag = "1234", .dvag = "5", .conta = "12345", .ced = "77", .dvced = "1", .cart = "9", .nosso = "2",
        .regraPadrao = 1},
       {"P", "1234090000000000200123450", "1234-5/0000077-1", "009/0002/0000002-P", "009", "DM", "00000U1"}},
      // r 0 -> 0; the standard rule without bank use leaves it.
      {{.ag = "1234", .dvag = "5", .conta = "12345", .uso = "", .ced = "77", .dvced = "1", .cart = "9",
        .nosso = "7", .regraPadrao = 1},
       {"0", "1234090000000000700123450", "1234-5/0000077-1", "009/0007/0000007-0", "009", "DM", "US0"}},
      // Correspondents 229 and 707 put the beneficiary code in; the standard rule needs none.
      {{.ag = "1234", .dvag = "5", .conta = "12345", .corr = "229", .ced = "77", .dvced = "1", .cart = "9",
        .nosso = "123", .regraPadrao = 1},
       {"9", "1234090000000012300000770", "1234-5/0000077-1", "09/00000000123-9", "09", "DM", "  U1 "}},
      {{.ag = "1234", .dvag = "5", .conta = "12345", .corr = "707", .ced = "77", .dvced = "1", .cart = "9",
        .nosso = "123"},
       {"9", "1234090000000012300000770", "1234-5/0000077-1", "09/00000000123-9", "09", "DM", "  U1 "}},
      // Correspondent 422 (see bank 208): digit 4; the print adds the year and the variant digit.
      {{.ag = "1234", .dvag = "5", .conta = "12345", .corr = "422", .ced = "77", .dvced = "1", .cart = "9",
        .nosso = "123"},
       {"4", "1234092600000123600123450", "1234-5/0000077-1", "09/26000001236-4", "09", "DM", "U1"}},
      {{.ag = "1234", .dvag = "5", .conta = "12345", .corr = "422", .uso = "", .ced = "77", .dvced = "1",
        .cart = "9", .nosso = "123"},
       {"4", "1234092600000123600123450", "1234-5/0000077-1", "09/26000001236-4", "09", "DM", "CIP130"}},
      // Another correspondent, 320: 09 05 000000123: 6 + 6 + 4 + 5*5 (k10) + 9*7 = 104, r 5 -> 6;
      // the free field as without one.
      {{.ag = "1234", .dvag = "5", .conta = "12345", .corr = "320", .agcorr = "5", .ced = "77", .dvced = "1",
        .cart = "9", .nosso = "123"},
       {"6", "1234090000000012300123450", "1234-5/0000077-1", "09/00000000123-6", "09", "DM", "  U1 "}},
  });
}

TEST(RegrasBancos, Banco246) {
  Confere("246", {{{GB_AG_CART3}, {"9", kLivreAgCart3, "00012/000000567", "00123/001/0000000045-9", "001", "DM", "U1"}}});
}

TEST(RegrasBancos, Banco274) {
  Confere("274", {
      {{.ag = "1234", .dvag = "5", .conta = "12345", .ced = "77", .dvced = "1", .cart = "9", .nosso = "2"},
       {"P", "1234090000000000200123450", "1234-5/0000077-1", "09/00000000002-P", "09", "DM", "  U1 "}},
  });
}

TEST(RegrasBancos, Banco275) {
  Confere("275", {
      // 000000000000012 0003 0000045: 1 + 4 + 3 (k8) + 2 (k12) + 2 (k13) = 12 -> 8.
      {{.ag = "3", .conta = "45", .dvconta = "6", .cart = "7", .nosso = "12"},
       {"8", "0003000004560000000000012", "0003/0000045-6", "000000000000012-8", "7", "", "U1"}},
  });
}

TEST(RegrasBancos, Banco329) {
  Confere("329", {
      {{.ag = "1234", .dvag = "5", .conta = "12345", .ced = "77", .dvced = "1", .cart = "9", .nosso = "123"},
       {"9", "1234090000000012300123450", "1234/0000077-1", "00000000123-9", "009", "DM", "00000U1"}},
      {{.ag = "1234", .dvag = "5", .conta = "12345", .uso = "", .ced = "77", .dvced = "1", .cart = "9", .nosso = "7"},
       {"0", "1234090000000000700123450", "1234/0000077-1", "00000000007-0", "009", "DM", "US0"}},
  });
}

TEST(RegrasBancos, Banco336) {
  // 001 000000000d under R11(., 7): the 1 at k11 (w6) gives 6, d adds 2d.
  Confere("336", {
      // d 3: 12, r 1, v 10 -> P.
      {{.ag = "1234", .dvag = "5", .ced = "55", .dvced = "1", .cart = "1", .nosso = "3"},
       {"P", "0000000000550000000003013", "1234-5/0000055-1", "0010000000003P", "001", "DM", "  U1 "}},
      // d 8: 22, r 0, v 11 -> 0.
      {{.ag = "1234", .dvag = "5", .ced = "55", .dvced = "1", .cart = "1", .nosso = "8"},
       {"0", "0000000000550000000008013", "1234-5/0000055-1", "0010000000008" "0", "001", "DM", "  U1 "}},
      // d 2: 10, v 1; a slip-printing setting ends the free field in 4.
      {{.ag = "1234", .dvag = "5", .ced = "55", .dvced = "1", .cart = "1", .nosso = "2", .tipoImpressao = 1},
       {"1", "0000000000550000000002014", "1234-5/0000055-1", "0010000000002" "1", "001", "DM", "  U1 "}},
  });
}

TEST(RegrasBancos, Banco341) {
  Confere("341", {
      // The bank's example.
      {{.ag = "57", .conta = "12345", .ced = "123", .dvced = "4", .cart = "109", .nosso = "12345678"},
       {"0", "1091234567800057123457000", "0057/00123-4", "109/12345678-0", "109", "DM", "U1"}},
  });
}

TEST(RegrasBancos, Banco347) {
  Confere("347", {
      // 01 000005: 10 + 1*8 (k7) = 18, r 7 -> 4. Modulo10(0000000000005 0012 0000034):
      // 8 + 3 + 2 + 2 + 5 (k12) = 20 -> 0.
      {{.ag = "12", .ced = "34", .cart = "1", .nosso = "5", .especie = edDuplicataServico},
       {"4", "0012000003400000000000005", "0012.0000034.0", "0000000000005", "1 ", "08", "U1"}},
      {{.ag = "12", .ced = "34", .cart = "1", .nosso = "5", .especie = edOutros},
       {"4", "0012000003400000000000005", "0012.0000034.0", "0000000000005", "1 ", "", "U1"}},
  });
}

TEST(RegrasBancos, Banco356) {
  Confere("356", {
      // The digit as bank 275's (8); the free field's and the print's Modulo10 keep the same
      // digits at the same places from the right, so 8 as well.
      {{.ag = "3", .conta = "45", .dvconta = "6", .cart = "7", .nosso = "12"},
       {"8", "0003000004580000000000012", "0003/0000045-8", "0000012", "07", "DM", "U1"}},
  });
}

TEST(RegrasBancos, Banco399) {
  Confere("399", {
      // Registered: nosso(10) under weights to 7: 6 + 6 + 4 = 16, r 5 -> 6.
      {{.ag = "12", .conta = "345", .dvconta = "6", .cart = "1", .nosso = "123"},
       {"6", "0000000123600120034506001", "0012/00345-06", "0000000123-6", "CA0", "", "U1"}},
      // Correspondent 637 with a one-character account digit: the account in 6 positions.
      {{.ag = "12", .conta = "345", .dvconta = "6", .corr = "637", .cart = "1", .nosso = "123"},
       {"6", "0000000123600120003456001", "0012/000345-6", "0000000123-6", "CA0", "", "U1"}},
      // Registered as 2: digit and free field as registered, the print left to the caller.
      {{.ag = "12", .conta = "345", .dvconta = "6", .cart = "1", .nosso = "123", .cobrancaRegistrada = 2},
       {"6", "0000000123600120034506001", "AG0", "NN0", "CA0", "", "US0"}},
      // Unregistered: 12345 as stored, 10 + 12 + 12 + 10 + 6 = 50, r 6 -> 5; the free field
      // drops the last three characters and carries the Julian date; outputs untouched.
      {{.ag = "12", .conta = "345", .dvconta = "6", .ced = "98", .cart = "1", .nosso = "12345", .juliana = "695",
        .cobrancaRegistrada = 0},
       {"5", "0000098000000000001206952", "AG0", "NN0", "CA0", "", "US0"}},
  });
}

TEST(RegrasBancos, Banco409) {
  Confere("409", {
      // 0000000123: 16, r 5 -> 6; 1 0000000123 6: 12 + 9 + 8 + 5 + 1*5 (k12) = 39, r 6 -> 5.
      {{.ag = "12", .dvag = "3", .ced = "45", .dvced = "6", .cart = "7", .nosso = "123",
        .venc = EncodeDate(2025, 3, 10)},
       {"6", "0425031000123000000012365", "  12-3/000045-6", "1/00000001236/5", "7  ", "DM", "U1"}},
  });
}

TEST(RegrasBancos, Banco422) {
  Confere("422", {
      // Modulo11Variante of nosso(8): 16, r 5 -> 6; 6: 12, r 1 -> 0; 0: r 0 -> 1.
      {{.ag = "12", .conta = "345", .ced = "77", .dvced = "9", .cart = "2", .nosso = "123"},
       {"6", "7000120000034590000012362", "00012/00000077-9", "00000123-6", "02", "DM", "U1"}},
      {{.ag = "12", .conta = "345", .ced = "77", .dvced = "9", .cart = "2", .nosso = "6"},
       {"0", "7000120000034590000000602", "00012/00000077-9", "00000006-0", "02", "DM", "U1"}},
      {{.ag = "12", .conta = "345", .ced = "77", .dvced = "9", .cart = "2", .nosso = "0"},
       {"1", "7000120000034590000000012", "00012/00000077-9", "00000000-1", "02", "DM", "U1"}},
  });
}

TEST(RegrasBancos, Banco453) {
  // 0001 02 0000003 4 000000d under weights 0 1 9 7 3 1 9 7 3 1 9 7 3 1 9 7 3 1 9 7 3:
  // 1*7 + 2*1 + 3*3 + 4*1 = 22, plus 3d for the nosso número's last digit.
  Confere("453", {
      // d 6: 40, ends in 0 -> 0.
      {{.ag = "1", .conta = "89", .dvconta = "1", .tipoconta = "5", .tipocontrato = "2", .contrato = "3",
        .dvcontrato = "4", .cart = "1", .nosso = "6"},
       {"0", "0001020000003400000060000", "0001 05.0000089-1", "0000006-0", "CV", "DM", "00000000U1"}},
      // d 7: 43, ends in 3 -> 7.
      {{.ag = "1", .conta = "89", .dvconta = "1", .tipoconta = "5", .tipocontrato = "2", .contrato = "3",
        .dvcontrato = "4", .cart = "1", .nosso = "7"},
       {"7", "0001020000003400000077000", "0001 05.0000089-1", "0000007-7", "CV", "DM", "00000000U1"}},
  });
}

TEST(RegrasBancos, Banco457) {
  Confere("457", {
      {{.ag = "1234", .dvag = "5", .conta = "12345", .ced = "77", .dvced = "1", .cart = "9", .nosso = "7"},
       {"0", "1234090000000000700123450", "1234-5/0000077-1", "09/00000000007-0", "09", "DM", "  U1 "}},
  });
}

TEST(RegrasBancos, Banco479) {
  Confere("479", {
      // nosso(8): 16, r 5 -> 6; agency and code printed as stored.
      {{.ag = "12", .ced = "45", .cart = "7", .nosso = "123"},
       {"6", "0000000450000000000012368", "12/45", "           123-6", "7  ", "DM", "U1"}},
  });
}

TEST(RegrasBancos, Banco594) {
  Confere("594", {{{GB_AG_CART3}, {"9", kLivreAgCart3, "0012/0000056-7", "00000000045-9", "001", "DM", "00000U1"}}});
}

TEST(RegrasBancos, Banco604) {
  Confere("604", {{{GB_AG_CART3}, {"9", kLivreAgCart3, "00123/000000567", "00123/001/0000000045-9", "001", "DM", "U1"}}});
}

TEST(RegrasBancos, Banco637) {
  Confere("637", {
      {{GB_AG_CART3}, {"9", kLivreAgCart3, "0012/00000567", "0012/001/0000000045-9", "001", "DM", "00000U1"}},
  });
}

TEST(RegrasBancos, Banco643) {
  Confere("643", {{{GB_AG_CART3}, {"9", kLivreAgCart3, "0012/0000056", "0012/001/00000000459", "001", "DM", "  U1 "}}});
}

TEST(RegrasBancos, Banco653) {
  Confere("653", {
      // 00000123: 6 + 2 + 2 = 10 -> 0; printed without a digit.
      {{.ag = "12", .ced = "45", .dvced = "6", .emp = "456", .cart = "7", .nosso = "123"},
       {"0", "3000000000123000004560000", "0012/000000045-6", "00000123", "007", "DM", "U1"}},
  });
}

TEST(RegrasBancos, Banco707) {
  Confere("707", {{{GB_AG_CART3}, {"9", kLivreAgCart3, "0012-3/0000056-7", "00123/001/0000000045-9", "001", "DM", "  U1 "}}});
}

TEST(RegrasBancos, Banco745) {
  Confere("745", {
      // nosso(11): 16, r 5 -> 6; the agreement trimmed.
      {{.ag = "12", .conv = " 89 ", .cart = "7", .nosso = "123"},
       {"6", "3007000000089000000001236", "0012/000000089", "0000000123-6", "CA0", "DM", "U1"}},
      {{.ag = "12", .conv = " 89 ", .cart = "7", .nosso = "123", .especie = edDuplicataMercantialIndicacao},
       {"6", "3007000000089000000001236", "0012/000000089", "0000000123-6", "CA0", "DMI", "U1"}},
      {{.ag = "12", .conv = " 89 ", .cart = "7", .nosso = "123", .especie = edRecibo},
       {"6", "3007000000089000000001236", "0012/000000089", "0000000123-6", "CA0", "ES0", "U1"}},
  });
}

TEST(RegrasBancos, Banco748) {
  // 0012 03 00045 00000123 with weights to 9: 6 + 6 + 4 + 5*2 (k9) + 4*3 + 3*7 (k14) + 2*9 (k16)
  // + 1*2 = 79, r 2 -> 9.
  Confere("748", {
      // f = 1 1 000001239 0012 03 00045 10: 3 + 20 + 20 + 27 + 6 + 4 + 63 + 24 + 18 + 2 + 1*8
      // (k23) + 1*9 (k24) = 204, r 6 -> 5.
      {{.ag = "12", .posto = "3", .ced = "45", .cart = "1", .nosso = "123"},
       {"9", "1100000123900120300045105", "0012.3.00045", "12/000003-9", "001", "DM", "00000U1"}},
      // A code of zeros: the account takes its place (same digits); unregistered starts with 3:
      // 204 + 2*9 = 222, r 2 -> 9.
      {{.ag = "12", .posto = "3", .conta = "45", .uso = "", .ced = "0", .cart = "1", .nosso = "123",
        .cobrancaRegistrada = 0},
       {"9", "3100000123900120300045109", "0012.3.00000", "12/000003-9", "001", "DM", "US0"}},
  });
}

TEST(RegrasBancos, Banco756) {
  // 0012 0000000456 0000123 weighted 3 1 9 7 from the left: 1*9 + 2*7 + 4*7 + 5*3 + 6*1 + 1*9
  // + 2*7 + 3*3 = 104, r 5 -> 6.
  Confere("756", {
      // Instalment 1 fills on the right: 100.
      {{.ag = "12", .ced = "0045", .dvced = "6", .cart = "1", .nosso = "123", .parcela = "1"},
       {"6", "1001201000045600001236100", "0012/0000456", "0000123", "1", "DM", "U1"}},
      {{.ag = "12", .ced = "0045", .dvced = "6", .cart = "1", .nosso = "123", .parcela = "12", .imprimirDigito = 1},
       {"6", "1001201000045600001236120", "0012/0000456", "0000123-6", "1", "DM", "U1"}},
  });
}

}  // namespace
