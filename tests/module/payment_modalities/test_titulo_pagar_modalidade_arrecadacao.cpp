// Bills and tributes by their collection code: the FEBRABAN collection layout decomposed with its
// modulo-10 or modulo-11 digits, the due date by segment, and the six sub-pages typed as a user
// would, by bar code or by the four blocks of the typed line.
#include "module/payment_modalities/U_Titulo_Pagar_Detalhe_Modalidade.h"
#include "module/payment_modalities/U_Titulo_Pagar_Modalidade_Arrecadacao.h"
#include "module/payment_modalities/test_modalidade_support.h"
#include "platform/rtl/DateTime.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/ExtCtrls.h"

namespace {

using modalidadetest::ModalidadeTest;
using ui::testing::ModalScript;
using TForm_ = TF_Titulo_Pagar_Detalhe_Modalidade;

// Digits computed apart from the code under test (modulo 10: weights 2,1 from the right, the
// products' digits summed; modulo 11: weights 2..9, remainders 0 and 1 give 0).
struct TVetor {
  const char* barra;
  const char* linha;  // the four blocks with their digits
};
// Segment 6, identifier 6 (modulo 10), due date 2099-01-15 at positions 24-31, 123.45.
const TVetor kSeg6 = {"86670000001234512345678209901150000000000001",
                      "866700000015234512345674820990115009000000000018"};
// Segment 3, identifier 8 (modulo 11), due date 2098-12-30 at positions 20-27, 49.90.
const TVetor kSeg3 = {"83890000000499000482098123000000000000000001",
                      "838900000005499000482093812300000000000000000019"};
// Identifier 7 (modulo 10), a free field that is no date, 100.00.
const TVetor kSemData = {"82730000001000000999999999900000000000000001",
                         "827300000011000000999995999990000005000000000018"};
// Segment 6, identifier 8, due date 2000-01-01: before any title's emission.
const TVetor kAntiga = {"86850000000100012345678200001010000000000001",
                        "868500000000100012345675820000101007000000000019"};
// Identifier 8 whose general modulo-11 remainders are 0 and 1: digit 0 both.
const TVetor kResto0 = {"83800000000499000482098123000000000000000000",
                        "838000000009499000482093812300000000000000000000"};
const TVetor kResto1 = {"83800000000499000482098123000000000000000006",
                        "838000000009499000482093812300000000000000000060"};

const QString kTamanho = QStringLiteral("Atenção! Quantidade de dígitos do Código de Barra Incorreta!");
const QString kDigito = QStringLiteral("Atenção! Dígito Verificador não confere!");

QString Troca(const char* codigo, int posicao, char digito) {
  QString s = QString::fromLatin1(codigo);
  s[posicao - 1] = QLatin1Char(digito);
  return s;
}

TEST(Arrecadacao, DecomposicaoPorModuloESegmento) {
  const double emissao = EncodeDate(2026, 1, 15);
  const struct {
    QString codigo;
    const char* linha;  // empty: refused
    double valor;
    double vencimento;
    QString caixa;
    bool temVencimento;
  } casos[] = {
      {kSeg6.barra, kSeg6.linha, 123.45, EncodeDate(2099, 1, 15), {}, true},
      {kSeg3.barra, kSeg3.linha, 49.90, EncodeDate(2098, 12, 30), {}, true},
      {kSemData.barra, kSemData.linha, 100, 0, {}, false},
      {kAntiga.barra, kAntiga.linha, 10, 0, {}, false},  // the date is before the emission
      {kResto0.barra, kResto0.linha, 49.90, EncodeDate(2098, 12, 30), {}, true},
      {kResto1.barra, kResto1.linha, 49.90, EncodeDate(2098, 12, 30), {}, true},
      {Troca(kSeg6.barra, 4, '8'), "", 0, 0, kDigito, true},
      {Troca(kSeg3.barra, 30, '7'), "", 0, 0, kDigito, true},  // a digit the general digit covers
      {Troca(kSeg3.barra, 10, 'A'), "", 0, 0, kDigito, true},  // a letter never passes
      {QString::fromLatin1(kSeg6.barra).left(43), "", 0, 0, kTamanho, false},
      {QString::fromLatin1(kSeg6.barra) + "1", "", 0, 0, kTamanho, false},
      {QStringLiteral("8"), "", 0, 0, kTamanho, false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.codigo.toStdString());
    TCodBarFEBRABAN d;
    EXPECT_EQ(DecompoeArrecadacao(c.codigo, emissao, d), c.caixa);
    EXPECT_EQ(d.LinhaDigitavel(), QString::fromLatin1(c.linha));
    EXPECT_DOUBLE_EQ(d.Valor, c.valor);
    EXPECT_DOUBLE_EQ(d.DataVencimento, c.vencimento);
    EXPECT_EQ(TemVencimentoArrecadacao(c.codigo, emissao), c.temVencimento);
  }
  // The segment moves the date: segment 6 at 24-31, the others at 20-27.
  EXPECT_EQ(VencimentoArrecadacao(Troca(kSeg6.barra, 2, '3'), 0), 0);
  EXPECT_EQ(VencimentoArrecadacao(Troca(kSeg3.barra, 2, '6'), 0), 0);
  EXPECT_EQ(VencimentoArrecadacao(kAntiga.barra, 0), EncodeDate(2000, 1, 1));  // no emission date, no limit

  // Blocks: length first, then block 1, then the digit by block 1's identifier.
  const QString l6 = QString::fromLatin1(kSeg6.linha), l3 = QString::fromLatin1(kSeg3.linha);
  const struct {
    QString bloco, bloco1;
    TFalhaBloco falha;
  } blocos[] = {
      {l6.mid(12, 12), l6.left(12), TFalhaBloco::Nenhuma},
      {l3.mid(36, 12), l3.left(12), TFalhaBloco::Nenhuma},
      {l6.mid(12, 11), l6.left(12), TFalhaBloco::Tamanho},
      {l6.mid(24, 12), QString(), TFalhaBloco::Bloco1},
      {l6.mid(24, 12), l6.left(5), TFalhaBloco::Bloco1},
      {l6.mid(12, 11) + QLatin1Char(l6[23] == u'0' ? '1' : '0'), l6.left(12), TFalhaBloco::Digito},
      {l3.mid(12, 12), l6.left(12), l3.mid(12, 12) == l6.mid(12, 12) ? TFalhaBloco::Nenhuma : TFalhaBloco::Digito},
  };
  for (const auto& b : blocos) EXPECT_EQ(ChecaBlocoArrecadacao(b.bloco, b.bloco1), b.falha) << b.bloco.toStdString();
  EXPECT_EQ(CodigoDosBlocos({l6.mid(0, 12), l6.mid(12, 12), l6.mid(24, 12), l6.mid(36, 12)}), kSeg6.barra);
  EXPECT_EQ(CodigoDosBlocos({l6.mid(0, 12), l6.mid(12, 12), l6.mid(24, 12), QString()}), QString());
}

// ---------------------------------------------------------------- on the form

class ArrecadacaoTest : public ModalidadeTest {
protected:
  // The stored slip row of MOD-9004 turned into a bill with bar code at `banco`.
  void NaConta(int banco, const std::function<void(TForm_&, TQuery&)>& passo) {
    Abre(
        [&](TF_Titulo_Pagar_Detalhe& d) {
          ModalScript::push("F_Titulo_Pagar_Detalhe_Modalidade", [&](TForm& f) {
            auto& form = static_cast<TForm_&>(f);
            TQuery& m = *d.Q_Titulo_Modalidade;
            m.FieldByName("CODIGO_BANCO_MODALIDADE")->SetAsInteger(banco);
            m.FieldByName("MODALIDADE_PAGAMENTO")->SetAsString("11");
            form.leiaute_pagfor = QStringLiteral("CNAB 240");
            form.MostraTabBanco();
            passo(form, m);
            ui.expectBox(QStringLiteral("Dados alterados. Deseja gravar o registro?"), mrNo);
            return mrCancel;
          });
          d.SpeedButton2->Click();
        },
        "MOD-9004");
  }
  static QString C(TQuery& m, const char* campo) { return m.FieldByName(campo)->AsString(); }
  static void Digita(TForm_& f, const char* edit, const QString& texto) {
    auto* e = f.Ctl<TDBEdit>(edit);
    e->SetText(texto);
    e->DoExit();
  }
};

TEST_F(ArrecadacaoTest, CodigoDeBarrasLidoNasSeisSubpaginas) {
  const struct {
    int banco;
    const char* codigo;
    const char* vencimento;
    bool valorDocumento;
  } paginas[] = {{33, "edtCodBarraSantanderCtaTriComCodigoBarra", "edtDataVencimentoSantanderCtaTriComCodigoBarra", true},
                 {237, "edtCodBarraBradescoCtaTriComCodigoBarra", "edtDataVencimentoCtaTriComCodigoBarra", false},
                 {756, "EdtCodBarraSicoobCtaTriComCodigoBarra", "EdtDataVencimentoSicoobCtaTriComCodigoBarra", false},
                 {637, "EdtCodBarraSofisaCtaTriComCodigoBarra", "EdtDataVencimentoSofisaCtaTriComCodigoBarra", false},
                 {41, "EdtCodBarraBanrisulCtaTriComCodigoBarra", "edtDataVencimentoBanrisulCtaTriComCodigoBarra", false},
                 {748, "EdtCodBarraSicrediCtaTriComCodigoBarra", "EdtDataVencimentoSicrediCtaTriComCodigoBarra", false}};
  for (const auto& p : paginas) {
    SCOPED_TRACE(p.banco);
    NaConta(p.banco, [&](TForm_& f, TQuery& m) {
      m.FieldByName("VALOR_DOCUMENTO")->SetAsFloat(1);
      Digita(f, p.codigo, kSeg3.barra);
      EXPECT_EQ(C(m, "LINHA_DIGITAVEL_BOLETO"), kSeg3.linha);
      EXPECT_EQ(C(m, "LINHA_DIGITAVEL_BLOCO4"), QString::fromLatin1(kSeg3.linha).mid(36));
      EXPECT_DOUBLE_EQ(m.FieldByName("VALOR")->AsFloat(), 49.90);
      EXPECT_DOUBLE_EQ(m.FieldByName("VALOR_DOCUMENTO")->AsFloat(), p.valorDocumento ? 49.90 : 1);
      EXPECT_DOUBLE_EQ(m.FieldByName("DATA_VENCIMENTO_BOLETO")->AsFloat(), EncodeDate(2098, 12, 30));
      EXPECT_TRUE(f.Ctl<TDBDateEdit>(p.vencimento)->ReadOnly());
      if (p.banco != 756) return;
      // A date before the title's emission is ignored: the stored date stays and can be typed.
      m.FieldByName("DATA_VENCIMENTO_BOLETO")->SetAsFloat(EncodeDate(2026, 3, 1));
      Digita(f, p.codigo, kAntiga.barra);
      EXPECT_DOUBLE_EQ(m.FieldByName("DATA_VENCIMENTO_BOLETO")->AsFloat(), EncodeDate(2026, 3, 1));
      EXPECT_FALSE(f.Ctl<TDBDateEdit>(p.vencimento)->ReadOnly());
      EXPECT_EQ(C(m, "LINHA_DIGITAVEL_BOLETO"), kAntiga.linha);
      // Short and wrong codes get their box and change nothing else (the edit takes at most 44).
      for (const auto& [codigo, caixa] : {std::pair{QString::fromLatin1(kSeg6.barra).left(40), kTamanho},
                                          {QString::fromLatin1(kSeg6.barra).left(43), kTamanho},
                                          {Troca(kSeg6.barra, 4, '1'), kDigito}}) {
        ui.expectBox(caixa, mrOk);
        EXPECT_THROW(Digita(f, p.codigo, codigo), EAbort);
        EXPECT_EQ(C(m, "LINHA_DIGITAVEL_BOLETO"), kAntiga.linha);
      }
    });
  }
}

TEST_F(ArrecadacaoTest, QuatroBlocosDigitadosComoUmUsuario) {
  // Sicoob joins the registry here: leaving the paying bank's edit looks it up.
  Exec("insert into tavro_fin.banco (codigo_banco, nome, leiaute_pagfor, remessa_pagamento_eletronico) "
       "values (756, 'Sicoob', 'PAGFOR', '/pagfor/756/remessa')");
  NaConta(756, [&](TForm_& f, TQuery& m) {
    const char* const blocos[] = {"EdtLinDig1SicoobCtaTriComCodigoBarra", "EdtLinDig2SicoobCtaTriComCodigoBarra",
                                  "EdtLinDig3SicoobCtaTriComCodigoBarra", "EdtLinDig4SicoobCtaTriComCodigoBarra"};
    auto* codigo = f.Ctl<TDBEdit>("EdtCodBarraSicoobCtaTriComCodigoBarra");
    Digita(f, "EdtCodBarraSicoobCtaTriComCodigoBarra", kSemData.barra);
    auto* layout = f.Ctl<TDBRadioGroup>("RdGTipoLayoutTributosSicoob");
    // In bar-code mode the blocks are read-only and leaving one does nothing.
    EXPECT_TRUE(f.Ctl<TDBEdit>(blocos[0])->ReadOnly());
    f.Ctl<TDBRadioGroup>("RdGTipoLayoutTributosSicoob")->SetItemIndex(1);
    EXPECT_TRUE(codigo->ReadOnly());
    EXPECT_FALSE(f.Ctl<TDBEdit>(blocos[2])->ReadOnly());
    EXPECT_TRUE(f.Ctl<TDBEdit>("edtValorSicoobCtaTriComCodigoBarra")->ReadOnly());
    EXPECT_EQ(C(m, "CODIGO_BARRA_BOLETO"), kSemData.barra);  // switching clears nothing
    EXPECT_EQ(C(m, "LINHA_DIGITAVEL_BOLETO"), kSemData.linha);

    f.Ctl<TSpeedButton>("SpeedButton32")->Click();
    EXPECT_EQ(C(m, "LINHA_DIGITAVEL_BOLETO"), "");
    for (const char* b : blocos) EXPECT_EQ(f.Ctl<TDBEdit>(b)->Text(), "");
    const QString l = QString::fromLatin1(kSeg6.linha);
    // Block 3 first: block 1 is wanted; a wrong length or digit gets its own box.
    ui.expectBox(QString::fromUtf8(kBlocoPrimeiro), mrOk);
    EXPECT_THROW(Digita(f, blocos[2], l.mid(24, 12)), EAbort);
    Digita(f, blocos[0], l.mid(0, 12));
    ui.expectBox(QString::fromUtf8(kBlocoTamanho), mrOk);
    EXPECT_THROW(Digita(f, blocos[1], l.mid(12, 10)), EAbort);
    ui.expectBox(QString::fromUtf8(kBlocoDigito), mrOk);
    EXPECT_THROW(Digita(f, blocos[1], l.mid(12, 11) + (l[23] == u'9' ? "0" : "9")), EAbort);
    Digita(f, blocos[1], l.mid(12, 12));
    Digita(f, blocos[2], l.mid(24, 12));
    EXPECT_EQ(C(m, "CODIGO_BARRA_BOLETO"), kSemData.barra);  // not yet complete
    Digita(f, blocos[3], l.mid(36, 12));
    EXPECT_EQ(C(m, "CODIGO_BARRA_BOLETO"), kSeg6.barra);
    EXPECT_EQ(C(m, "LINHA_DIGITAVEL_BOLETO"), kSeg6.linha);
    EXPECT_DOUBLE_EQ(m.FieldByName("VALOR")->AsFloat(), 123.45);
    EXPECT_DOUBLE_EQ(m.FieldByName("DATA_VENCIMENTO_BOLETO")->AsFloat(), EncodeDate(2099, 1, 15));
    // The SICOOB page's own due-date edit follows the code, also after a layout switch.
    f.Ctl<TDBRadioGroup>("RdGTipoLayoutTributosSicoob")->SetItemIndex(0);
    EXPECT_TRUE(f.Ctl<TDBDateEdit>("EdtDataVencimentoSicoobCtaTriComCodigoBarra")->ReadOnly());
    EXPECT_FALSE(codigo->ReadOnly());
    // The code's clear button empties the edit and the column.
    f.Ctl<TSpeedButton>("SpeedButton30")->Click();
    EXPECT_EQ(C(m, "CODIGO_BARRA_BOLETO"), "");
    EXPECT_EQ(codigo->Text(), "");
    layout->SetItemIndex(1);
    EXPECT_FALSE(f.Ctl<TDBDateEdit>("EdtDataVencimentoSicoobCtaTriComCodigoBarra")->ReadOnly());
  });
}

TEST_F(ArrecadacaoTest, ContasDeDemonstracaoTrazemDigitosValidos) {
  // Segment 3 identifier 8 and segment 6 identifier 6 due after the emission; segment 2 identifier
  // 7 carrying a date before it.
  const struct {
    const char* numero;
    bool comVencimento;
  } contas[] = {{"TRIB-ENERGIA", true}, {"TRIB-CARNE", true}, {"TRIB-AGUA", false}};
  QStringList identificadores;
  for (const auto& c : contas) {
    SCOPED_TRACE(c.numero);
    const std::string onde = std::string(" from tavro_fin.titulo_pagar_modalidade m join tavro_fin.titulo_pagar t on "
                                         "t.sequencial_titulo_pagar = m.sequencial_titulo_pagar where t.numero_titulo = '") +
                             c.numero + "'";
    const QString codigo = QString::fromStdString(Scalar("select m.codigo_barra_boleto" + onde).asText());
    const double emissao = Scalar("select t.data_emissao - to_date('30/12/1899', 'dd/mm/yyyy')" + onde).asDouble();
    TCodBarFEBRABAN d;
    EXPECT_EQ(DecompoeArrecadacao(codigo, emissao, d), QString());
    EXPECT_EQ(d.LinhaDigitavel().toStdString(), Scalar("select m.linha_digitavel_boleto" + onde).asText());
    EXPECT_EQ(d.DataVencimento != 0, c.comVencimento);
    EXPECT_EQ(VencimentoArrecadacao(codigo, 0) != 0, true);  // every one carries a date
    identificadores << codigo.mid(1, 2);
  }
  EXPECT_EQ(identificadores, QStringList({"38", "66", "27"}));
}

}  // namespace
