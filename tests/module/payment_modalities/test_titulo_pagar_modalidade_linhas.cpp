// Modality rows as a user handles them from the browse: the detail's "Modalidade Pagamento" tab,
// "&Modifica" or "Ad&iciona", typing and leaving the edits, picking list entries, "&Grava" and
// the closing question. What a stored row's value, the value edit, the Itaú and Bradesco CNAB 240
// pages, the HSBC and slip banks, the favoured party's locks and the searches do on that road.
#include <QComboBox>

#include "module/framework/U_PesquisaGlobal.h"
#include "module/payment_modalities/U_Titulo_Pagar_Detalhe_Modalidade.h"
#include "module/payment_modalities/test_modalidade_support.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/testing/UiTest.h"

namespace {

using modalidadetest::ModalidadeTest;
using ui::testing::ModalScript;
using TForm_ = TF_Titulo_Pagar_Detalhe_Modalidade;

const QString kAlterados = QStringLiteral("Dados alterados. Deseja gravar o registro?");
const QString kMaior = QStringLiteral("O valor a pagar não pode ser maior que o valor do título!");

class LinhasTest : public ModalidadeTest {
protected:
  // The tab as the user clicks it: the rows are read again.
  static void Aba(TF_Titulo_Pagar_Detalhe& d) {
    ui::testing::showForm(d);
    d.PageControl1->SetActivePage(d.TabSheet4);
    if (d.PageControl1->OnChange) d.PageControl1->OnChange(d.PageControl1);
  }
  // Makes `c` reachable: every page and sub-page above it shown and active.
  static void Mostra(TControl* c) {
    for (TControl* p = c; p; p = p->Parent())
      if (auto* t = dynamic_cast<TTabSheet*>(p)) {
        t->SetTabVisible(true);
        t->PageControl()->SetVisible(true);
        t->PageControl()->SetActivePage(t);
      }
  }
  // Replaces an edit's text by typing, then leaves it with Tab.
  static void Digita(TCustomEdit& e, const QString& texto) {
    Mostra(&e);
    e.SetFocus();
    e.SelectAll();
    ui::testing::typeInto(e, texto);
    ui::testing::pressKey(e, Qt::Key_Tab);
  }
  // Picks entry `i` of a fixed list as the mouse does.
  static void Escolhe(TForm_& f, const char* lista, int i) {
    auto* c = qobject_cast<QComboBox*>(f.Ctl<TDBComboBox>(lista)->Widget());
    ASSERT_TRUE(c);
    c->setCurrentIndex(i);
    emit c->activated(i);
  }
  // Picks the row of a database list whose code is `codigo`.
  static void EscolheCodigo(TForm_& f, const char* lista, const char* codigo) {
    TQuery* q = f.Q_ModalidadePagFor;
    int i = 0;
    for (q->First(); !q->Eof(); q->Next(), ++i)
      if (q->FieldByName("MODALIDADE_PAGAMENTO")->AsString() == QLatin1String(codigo)) break;
    ASSERT_FALSE(q->Eof()) << codigo;
    f.Ctl<TDBLookupComboBox>(lista)->SelectIndex(i);
  }
  // Opens the form from the tab's button (`nova`: "Ad&iciona", else "&Modifica" on row `id`),
  // types the paying bank when one is given and runs `passo`; what the step returns closes it.
  void NaLinha(TF_Titulo_Pagar_Detalhe& d, bool nova, int id, const char* banco,
               const std::function<TModalResult(TForm_&, TQuery&)>& passo) {
    TQuery& m = *d.Q_Titulo_Modalidade;
    if (!nova) ASSERT_TRUE(m.Locate("ID_TITULO_PAGAR_MODALIDADE", id));
    ModalScript::push("F_Titulo_Pagar_Detalhe_Modalidade", [&](TForm& f) {
      auto& mf = static_cast<TForm_&>(f);
      ui::testing::showForm(f);
      if (banco) Digita(*mf.DBEdit2, QString::fromLatin1(banco));
      return passo(mf, m);
    });
    ui::testing::click(nova ? *d.SpeedButton1 : *d.SpeedButton2);
  }
  double Gravado(int id) {
    return Scalar("select valor from tavro_fin.titulo_pagar_modalidade where id_titulo_pagar_modalidade = " +
                  std::to_string(id))
        .asDouble();
  }
  static QString C(TQuery& m, const char* campo) { return m.FieldByName(campo)->AsString(); }
  static QString Abas(TForm_& f, const char* sub) {
    TPageControl* pc = f.Ctl<TTabSheet>(sub)->PageControl();
    QString r;
    for (int i = 0; i < pc->PageCount(); ++i) r += pc->Pages(i)->TabVisible() ? u'1' : u'0';
    return r;
  }
  static QString Virgula(double v) { return QString::number(v, 'f', 2).replace(u'.', u','); }
  // Keys typed into an edit where it stands, the focus left where it is (no exit runs).
  static void Tecla(TCustomEdit& e, const QString& texto) {
    Mostra(&e);
    QTest::keyClicks(ui::testing::keyTarget(e), texto);
  }
  // Whether `edit` takes a digit typed at its end.
  static bool AceitaDigitar(TForm_& f, const char* edit) {
    auto* e = f.Ctl<TDBEdit>(edit);
    const QString antes = e->Text();
    QTest::keyClick(ui::testing::keyTarget(*e), Qt::Key_End);
    Tecla(*e, QStringLiteral("7"));
    return e->Text() != antes;
  }
  // The data edit of `campo` on sub-page `sub`.
  static TDBEdit* EditDe(TForm_& f, const char* sub, const char* campo) {
    for (int i = 0; i < f.ComponentCount(); ++i)
      if (auto* e = dynamic_cast<TDBEdit*>(f.Components(i)); e && e->DataField() == QLatin1String(campo))
        for (TControl* p = e; p; p = p->Parent())
          if (p->Name() == QLatin1String(sub)) return e;
    ADD_FAILURE() << campo << " em " << sub;
    return nullptr;
  }
  // Bradesco's old layout, as the payables README says to switch it.
  void BradescoAntigo() { Exec("update tavro_fin.banco set leiaute_pagfor = 'PAGFOR' where codigo_banco = 237"); }
};

// A stored value with cents is read as a number: the demo DARF saves again as it is, is refused
// a cent past the title, and is stored when the closing question is answered "Sim".
TEST_F(LinhasTest, ValorGravadoComCentavosGravaDeNovo) {
  enum Acao { Grava, UmCentavoAMais, FechaComSim };
  for (const double gravado : {600.00, 600.50, 1520.37})
    for (const Acao acao : {Grava, UmCentavoAMais, FechaComSim}) {
      SCOPED_TRACE(std::to_string(gravado) + " " + std::to_string(int(acao)));
      const std::string v = QString::number(gravado, 'f', 2).toStdString();
      Exec("update tavro_fin.titulo_pagar set valor = " + v + " where numero_titulo = 'TRIB-DARF'");
      Exec("update tavro_fin.titulo_pagar_modalidade set valor = " + v + " where id_titulo_pagar_modalidade = 3601");
      Abre(
          [&](TF_Titulo_Pagar_Detalhe& d) {
            Aba(d);
            NaLinha(d, false, 3601, nullptr, [&](TForm_& f, TQuery&) {
              switch (acao) {
                case Grava:
                  ui::testing::click(*f.B_Grava);
                  return mrOk;
                case UmCentavoAMais:
                  Digita(*f.DBEdit1, Virgula(gravado + 0.01));
                  ui.expectBox(kMaior, mrOk);
                  ui::testing::click(*f.B_Grava);
                  ui.expectBox(kAlterados, mrNo);
                  return mrCancel;
                case FechaComSim:
                  // Another column changed, then the window closed.
                  if (TDBEdit* e = EditDe(f, "TabTributoBB", "CODIGO_RECEITA_TRIBUTO")) {
                    Mostra(e);
                    e->SetFocus();
                    e->SelectAll();
                    ui::testing::typeInto(*e, QString::number(6000 + qRound(gravado * 100) % 1000));
                  }
                  ui.expectBox(kAlterados, mrYes);
                  return mrCancel;
              }
              return mrCancel;
            });
          },
          "TRIB-DARF");
      EXPECT_EQ(ui.script().pendingCount(), 0);
      EXPECT_DOUBLE_EQ(Gravado(3601), gravado);
    }
}

// The value edit above the bank pages follows each row: the old Bradesco cheque, TED CIP and
// third-party slip keep it read-only for their row only; a closed invoice's row never takes it.
TEST_F(LinhasTest, ValorDeCadaLinhaSegueSuaPagina) {
  BradescoAntigo();
  const struct {
    const char* banco;
    const char* lista;
    int entrada;
    const char* codigo;
    bool digitavel;
  } casos[] = {{"237", "DBComboBox1", 1, "02", false},
               {"341", "dbFormaLancamentoItau", 0, "01", true},
               {"237", "DBComboBox1", 4, "07", false},
               {"399", "DBComboBox2", 0, "01", true},
               {"237", "DBComboBox1", 6, "31", false},
               {"237", "DBComboBox1", 0, "01", true}};
  Abre([&](TF_Titulo_Pagar_Detalhe& d) {
    Aba(d);
    for (const auto& k : casos) {
      SCOPED_TRACE(std::string(k.banco) + " " + k.codigo);
      const bool ultimo = &k == &casos[std::size(casos) - 1];
      NaLinha(d, false, 901, k.banco, [&](TForm_& f, TQuery& m) {
        Escolhe(f, k.lista, k.entrada);
        EXPECT_EQ(C(m, "MODALIDADE_PAGAMENTO"), k.codigo);
        EXPECT_EQ(f.DBEdit1->ReadOnly(), !k.digitavel);
        EXPECT_EQ(f.DBEdit1->Color(), k.digitavel ? clWhite : clMenu);
        Digita(*f.DBEdit1, QStringLiteral("550,25"));
        EXPECT_DOUBLE_EQ(m.FieldByName("VALOR")->AsFloat(), k.digitavel ? 550.25 : 600.0);
        if (ultimo) {
          ui::testing::click(*f.B_Grava);
          return mrOk;
        }
        ui.expectBox(kAlterados, mrNo);
        return mrCancel;
      });
    }
    EXPECT_DOUBLE_EQ(Gravado(901), 550.25);
    // A closed invoice's row afterwards on another title: looked at only.
  });
  Abre(
      [&](TF_Titulo_Pagar_Detalhe& d) {
        Aba(d);
        NaLinha(d, false, 903, nullptr, [&](TForm_& f, TQuery& m) {
          EXPECT_TRUE(f.DBEdit1->ReadOnly());
          f.DBEdit1->SetFocus();
          ui::testing::typeInto(*f.DBEdit1, QStringLiteral("1"));
          EXPECT_DOUBLE_EQ(m.FieldByName("VALOR")->AsFloat(), 500.0);
          Foto(f, QStringLiteral("linha_nota_fechada"));
          return mrCancel;
        });
        EXPECT_DOUBLE_EQ(Gravado(903), 500.0);
      },
      "MOD-9002");
}

// The PIX tab is Itaú's own: after a PIX row the credit, slip, tribute and IPVA rows show only
// their tabs (in page order: credit, slips, tribute, IPVA, PIX), on the one reused form.
TEST_F(LinhasTest, AbaPixDoItauSoNasLinhasPix) {
  const struct {
    int entrada;
    const char* codigo;
    const char* abas;
  } casos[] = {{21, "45", "10001"}, {0, "01", "10000"}, {16, "30", "01000"},
               {8, "16", "00100"},  {22, "47", "00001"}, {13, "25", "00010"}};
  Abre([&](TF_Titulo_Pagar_Detalhe& d) {
    Aba(d);
    // Two rows on the same form: the second starts where the first left the tabs.
    for (int vez = 0; vez < 2; ++vez)
      NaLinha(d, true, 0, "341", [&](TForm_& f, TQuery& m) {
        for (const auto& k : casos) {
          SCOPED_TRACE(k.codigo);
          Escolhe(f, "dbFormaLancamentoItau", k.entrada);
          EXPECT_EQ(C(m, "MODALIDADE_PAGAMENTO"), k.codigo);
          EXPECT_EQ(Abas(f, "tbPIX"), k.abas);
          if (vez == 0 && QLatin1String(k.codigo) == QLatin1String("01")) Foto(f, QStringLiteral("itau_credito_apos_pix"));
        }
        Escolhe(f, "dbFormaLancamentoItau", 0);
        EXPECT_EQ(Abas(f, "tbPIX"), "10000");
        ui.expectBox(kAlterados, mrNo);
        return mrCancel;
      });
  });
}

// Bradesco CNAB 240: a tribute or IPVA hides the favoured party's document panel and empties the
// name and document of a new row; the credit refills them from the title's supplier. A DARF
// typed and stored keeps no supplier as favoured party.
TEST_F(LinhasTest, TributoBradescoCnab240SemFavorecido) {
  const struct {
    int entrada;
    const char* codigo;
  } tributos[] = {{22, "16"}, {29, "17"}, {23, "18"}, {27, "22"}, {31, "25"}};
  Abre([&](TF_Titulo_Pagar_Detalhe& d) {
    Aba(d);
    TQuery* t = F_Titulo_Pagar->Q_TituloPagar;
    NaLinha(d, true, 0, "237", [&](TForm_& f, TQuery& m) {
      EXPECT_EQ(f.PageControl1->ActivePage()->Name(), "TabBradescoCNAB240");
      for (const auto& k : tributos) {
        SCOPED_TRACE(k.codigo);
        Escolhe(f, "DBCBFormaLancamentoBradesco", k.entrada);
        EXPECT_EQ(C(m, "MODALIDADE_PAGAMENTO"), k.codigo);
        EXPECT_TRUE(f.Ctl<TControl>("pnlFavorecidoBradesco")->Visible());
        EXPECT_FALSE(f.Ctl<TControl>("pnlDadosFavorecidoBradesco")->Visible());
        EXPECT_EQ(C(m, "RAZAO_SOCIAL_FAVORECIDO"), "");
        EXPECT_EQ(C(m, "CNPJ_CPF_FAVORECIDO"), "");
      }
      Escolhe(f, "DBCBFormaLancamentoBradesco", 3);
      EXPECT_EQ(C(m, "MODALIDADE_PAGAMENTO"), "01");
      EXPECT_TRUE(f.Ctl<TControl>("pnlFavorecidoBradesco")->Visible());
      EXPECT_TRUE(f.Ctl<TControl>("pnlDadosFavorecidoBradesco")->Visible());
      EXPECT_EQ(C(m, "RAZAO_SOCIAL_FAVORECIDO"), t->FieldByName("RAZAO_SOCIAL_FORNECEDOR")->AsString());
      EXPECT_EQ(C(m, "CNPJ_CPF_FAVORECIDO"), t->FieldByName("CGC_FORNECEDOR")->AsString());
      // The DARF, typed on its panels, then stored.
      Escolhe(f, "DBCBFormaLancamentoBradesco", 22);
      Digita(*f.DBEdit1, QStringLiteral("120,00"));
      if (TDBEdit* e = EditDe(f, "TabTributoBradesco", "CODIGO_RECEITA_TRIBUTO")) Digita(*e, QStringLiteral("5952"));
      EXPECT_EQ(C(m, "CODIGO_RECEITA_TRIBUTO"), "5952");
      Foto(f, QStringLiteral("bradesco_cnab240_tributo_nova"));
      ui::testing::click(*f.B_Grava);
      return mrOk;
    });
  });
  EXPECT_EQ(Scalar("select count(*) from tavro_fin.titulo_pagar_modalidade where modalidade_pagamento = '16' and "
                   "codigo_banco_modalidade = 237 and codigo_receita_tributo = '5952' and valor = 120 and "
                   "nvl(length(razao_social_favorecido), 0) = 0 and nvl(length(cnpj_cpf_favorecido), 0) = 0")
                .asInt(),
            1);
}

// HSBC names its bank as soon as an entry proposes 399; a stored slip row of HSBC or of the old
// Bradesco opens with its bank's name and bar-code type.
TEST_F(LinhasTest, BancosDoHsbcEDosBoletosNomeados) {
  // A supplier without an account of its own, and a default bar-code type at HSBC.
  Exec("update tavro_mat.fornecedor set codigo_banco = null where codigo_fornecedor = (select codigo_fornecedor from "
       "tavro_fin.titulo_pagar where numero_titulo = 'MOD-9001')");
  Exec("update tavro_fin.conta_corrente_entidade set ativa = 0 where id_entidade = (select f.id_entidade from "
       "tavro_mat.fornecedor f join tavro_fin.titulo_pagar t on t.codigo_fornecedor = f.codigo_fornecedor "
       "where t.numero_titulo = 'MOD-9001')");
  Exec("insert into tavro_fin.tipo_codbar (id_tipo_codbar, codigo_banco, descricao, codigo_barra_padrao) values "
       "(39901, 399, 'Boleto HSBC', 1)");
  Exec("insert into tavro_fin.config_boleto (sequencial_config_boleto, id_tipo_codbar, codigo_banco, ordem, descricao, "
       "nome_campo, posicao, tamanho, tipo) values (39901, 39901, 399, 1, 'Nosso Número', 'NOSSO_NUMERO', 20, 10, 0)");
  const QString hsbc = QString::fromStdString(Scalar("select nome from tavro_fin.banco where codigo_banco = 399").asText());
  const QString itau = QString::fromStdString(Scalar("select nome from tavro_fin.banco where codigo_banco = 341").asText());
  Abre([&](TF_Titulo_Pagar_Detalhe& d) {
    Aba(d);
    for (const auto& [entrada, folha] : {std::pair{0, "TabSheet1HSBC"}, std::pair{6, "TabSheet2HSBC"}})
      NaLinha(d, true, 0, "399", [&](TForm_& f, TQuery& m) {
        SCOPED_TRACE(folha);
        EXPECT_EQ(m.FieldByName("CODIGO_BANCO_FORNECEDOR")->AsFloat(), 0);  // no bank of the supplier
        Escolhe(f, "DBComboBox2", entrada);
        EXPECT_EQ(f.Ctl<TPageControl>("pgcHSBC")->ActivePage()->Name(), folha);
        EXPECT_EQ(C(m, "CODIGO_BANCO_FORNECEDOR"), "399");
        if (entrada == 0) {
          EXPECT_EQ(C(m, "BANCO_CREDITO"), hsbc);
          EXPECT_EQ(f.Ctl<TLabel>("TabSheet1HSBC_BANCO_CREDITO")->Caption(), hsbc);
          Foto(f, QStringLiteral("hsbc_01_banco"));
        } else {
          EXPECT_EQ(f.Ctl<TLabel>("Label21")->Caption(), hsbc);
          EXPECT_EQ(C(m, "ID_TIPO_CODBAR"), "39901");
          EXPECT_EQ(f.Ctl<TLabel>("lblTipoCodBarHSBC")->Caption(), "Boleto HSBC");
          EXPECT_TRUE(f.Q_Grid->Active());
          EXPECT_EQ(f.Q_Grid->FieldByName("NOME_CAMPO")->AsString(), "NOSSO_NUMERO");
        }
        ui.expectBox(kAlterados, mrNo);
        return mrCancel;
      });
  });
  // Stored slip rows of another bank's slip.
  const struct {
    int banco;
    const char* rotuloBanco;
    const char* rotuloTipo;
  } guardadas[] = {{399, "Label21", "lblTipoCodBarHSBC"}, {237, "lbbanco", "lblTipoCodBar"}};
  BradescoAntigo();
  for (const auto& g : guardadas) {
    SCOPED_TRACE(g.banco);
    Exec("update tavro_fin.titulo_pagar_modalidade set codigo_banco_modalidade = " + std::to_string(g.banco) +
         ", modalidade_pagamento = '31', codigo_banco_fornecedor = 341, id_tipo_codbar = null "
         "where id_titulo_pagar_modalidade = 901");
    Abre([&](TF_Titulo_Pagar_Detalhe& d) {
      Aba(d);
      NaLinha(d, false, 901, nullptr, [&](TForm_& f, TQuery&) {
        EXPECT_EQ(f.Ctl<TLabel>(g.rotuloBanco)->Caption(), itau);
        EXPECT_EQ(f.Ctl<TLabel>(g.rotuloTipo)->Caption(), "Boleto Itaú");
        ui.expectBox(kAlterados, mrNo);
        return mrCancel;
      });
    });
  }
}

// Without a favoured party the pages' own locks hold on a stored row: HSBC's agency and account
// per modality, Banrisul's account behind a PIX key.
TEST_F(LinhasTest, SemFavorecidoAsTravasDasPaginasFicam) {
  const struct {
    int id;
    const char* titulo;
    const char* ajuste;  // the stored row's change
    const char* banco;
    const char* agencia;
    const char* conta;
    bool bancoLivre, agenciaLivre, contaLivre;
  } casos[] = {
      {9112, "MOD-9012", "modalidade_pagamento = '02'", "dbeCodBancoFornHSBC", "TabSheet1HSBC_AG", "TabSheet1HSBC_CC",
       true, true, false},
      {9112, "MOD-9012", "modalidade_pagamento = '05'", "dbeCodBancoFornHSBC", "TabSheet1HSBC_AG", "TabSheet1HSBC_CC",
       true, false, true},
      {9112, "MOD-9012", "modalidade_pagamento = '07'", "dbeCodBancoFornHSBC", "TabSheet1HSBC_AG", "TabSheet1HSBC_CC",
       true, false, false},
      {9112, "MOD-9012", "modalidade_pagamento = '34'", "dbeCodBancoFornHSBC", "TabSheet1HSBC_AG", "TabSheet1HSBC_CC",
       true, false, false},
      {9101, "MOD-9010", "tipo_chave = '02', chave_pix = 'A@B.COM'", "edtBanrisulBancoFornecedor",
       "edtBanrisulAgenciaFornecedor", "edtBanrisulContaCorrenteFornecedor", false, false, false},
      {9101, "MOD-9010", "tipo_chave = '05', chave_pix = null", "edtBanrisulBancoFornecedor",
       "edtBanrisulAgenciaFornecedor", "edtBanrisulContaCorrenteFornecedor", true, true, true},
  };
  for (const auto& k : casos) {
    SCOPED_TRACE(k.ajuste);
    Exec(std::string("update tavro_fin.titulo_pagar_modalidade set ") + k.ajuste +
         " where id_titulo_pagar_modalidade = " + std::to_string(k.id));
    Abre(
        [&](TF_Titulo_Pagar_Detalhe& d) {
          Aba(d);
          NaLinha(d, false, k.id, nullptr, [&](TForm_& f, TQuery&) {
            EXPECT_EQ(AceitaDigitar(f, k.banco), k.bancoLivre);
            EXPECT_EQ(AceitaDigitar(f, k.agencia), k.agenciaLivre);
            EXPECT_EQ(AceitaDigitar(f, k.conta), k.contaLivre);
            ui.expectBox(kAlterados, mrNo);
            return mrCancel;
          });
        },
        k.titulo);
  }
}

// The title's favoured party and its search follow the rows: locked while a row carries its
// account, free again once the last row is deleted. On the row, Sicoob's search of a favoured
// account is locked like the others.
TEST_F(LinhasTest, FavorecidoDoTituloEPesquisaDoSicoobTravados) {
  Exec("insert into tavro_fin.banco (codigo_banco, nome, leiaute_pagfor, remessa_pagamento_eletronico) values "
       "(756, 'Sicoob', 'PAGFOR', '/pagfor/756/remessa')");
  EXPECT_GT(Scalar("select nvl(codigo_favorecido, 0) from tavro_fin.titulo_pagar where numero_titulo = 'MOD-9011'").asInt(), 0);
  Abre(
      [&](TF_Titulo_Pagar_Detalhe& d) {
        Aba(d);
        NaLinha(d, false, 9111, nullptr, [&](TForm_& f, TQuery& m) {
          EXPECT_EQ(f.PageControl1->ActivePage()->Name(), "TbSSicoob");
          auto* busca = f.Ctl<TSpeedButton>("SpeedButton29");
          auto* edit = f.Ctl<TDBEdit>("DBEdit156");
          EXPECT_FALSE(busca->Enabled());
          EXPECT_TRUE(edit->ReadOnly());
          Mostra(edit);
          ui::testing::click(*busca);
          QTest::keyClick(ui::testing::keyTarget(*edit), Qt::Key_F3);
          EXPECT_EQ(C(m, "CODIGO_BANCO_FORNECEDOR"), "341");
          ui.expectBox(kAlterados, mrNo);
          return mrCancel;
        });
        d.PageControl1->SetActivePage(d.tbFavorecido);
        EXPECT_FALSE(d.btnFavorecido->Enabled());
        EXPECT_FALSE(d.edtFavorecido->Enabled());
        ui::testing::click(*d.btnFavorecido);
        // The last row deleted: both work again.
        d.PageControl1->SetActivePage(d.TabSheet4);
        ui.expectBox(QStringLiteral("Deseja excluir registro?"), mrYes);
        ui::testing::click(*d.SpeedButton3);
        EXPECT_TRUE(d.Q_Titulo_Modalidade->IsEmpty());
        d.PageControl1->SetActivePage(d.tbFavorecido);
        EXPECT_TRUE(d.btnFavorecido->Enabled());
        EXPECT_TRUE(d.edtFavorecido->Enabled());
        bool pesquisou = false;
        ModalScript::push([&](TForm&) {
          pesquisou = true;
          return mrCancel;
        });
        ui::testing::click(*d.btnFavorecido);
        EXPECT_TRUE(pesquisou);
        ModalScript::push([](TForm&) { return mrCancel; });
        d.edtFavorecido->SetFocus();
        ui::testing::pressKey(*d.edtFavorecido, Qt::Key_F3);
        EXPECT_EQ(ModalScript::pendingCount(), 0);
      },
      "MOD-9011");
}

// A new Banrisul PIX row takes the supplier's key type, and the type decides at once whether the
// account can be typed.
TEST_F(LinhasTest, PixDoBanrisulTravaAContaPeloTipoDoFornecedor) {
  const std::string fornecedor = "(select codigo_fornecedor from tavro_fin.titulo_pagar where numero_titulo = 'MOD-9001')";
  for (const auto& [tipo, livre] : {std::pair{"02", false}, std::pair{"05", true}}) {
    SCOPED_TRACE(tipo);
    Exec(std::string("update tavro_mat.fornecedor set tipo_chave = '") + tipo + "' where codigo_fornecedor = " + fornecedor);
    Abre([&](TF_Titulo_Pagar_Detalhe& d) {
      Aba(d);
      NaLinha(d, true, 0, "41", [&](TForm_& f, TQuery& m) {
        EscolheCodigo(f, "cmbBanrisulModalidade", "45");
        EXPECT_EQ(C(m, "TIPO_CHAVE"), tipo);
        for (const char* e : {"edtBanrisulBancoFornecedor", "edtBanrisulAgenciaFornecedor",
                              "edtBanrisulContaCorrenteFornecedor"})
          EXPECT_EQ(f.Ctl<TDBEdit>(e)->ReadOnly(), !livre) << e;
        ui.expectBox(kAlterados, mrNo);
        return mrCancel;
      });
    });
  }
}

// The old Bradesco DDA page searches its bank: the exit runs and the slip-data panel follows the
// bank. Sicredi's credit search answers F3 only while it can be clicked.
TEST_F(LinhasTest, PesquisaDoBancoDdaEF3DoSicredi) {
  BradescoAntigo();
  Exec("update tavro_fin.titulo_pagar_modalidade set modalidade_pagamento = '30', descricao_modalidade = "
       "'Rastreamento de Titulo (DDA)', codigo_banco_fornecedor = null where id_titulo_pagar_modalidade = 901");
  const QString itau = QString::fromStdString(Scalar("select nome from tavro_fin.banco where codigo_banco = 341").asText());
  Abre([&](TF_Titulo_Pagar_Detalhe& d) {
    Aba(d);
    NaLinha(d, false, 901, nullptr, [&](TForm_& f, TQuery& m) {
      EXPECT_EQ(f.Ctl<TPageControl>("PageControl2")->ActivePage()->Name(), "TabDDA");
      for (const auto& [banco, painel] : {std::pair{341, true}, std::pair{237, false}}) {
        SCOPED_TRACE(banco);
        ModalScript::push("F_PesquisaGlobal", [banco = banco](TForm& form) {
          EXPECT_TRUE(dynamic_cast<TF_PesquisaGlobal&>(form).Query->Locate(QStringLiteral("Código"), banco));
          return mrOk;
        });
        auto* edit = f.Ctl<TDBEdit>("DBEdit115");
        if (banco == 341) {
          ui::testing::click(*f.Ctl<TSpeedButton>("SpeedButton4"));
        } else {
          edit->SetFocus();
          ui::testing::pressKey(*edit, Qt::Key_F3);
        }
        EXPECT_EQ(m.FieldByName("CODIGO_BANCO_FORNECEDOR")->AsInteger(), banco);
        EXPECT_EQ(f.Ctl<TControl>("Panel14")->Visible(), painel);
        if (banco == 341) {
          EXPECT_EQ(C(m, "BANCO_CREDITO"), itau);
          Foto(f, QStringLiteral("bradesco_dda_pesquisa"));
        }
      }
      ui.expectBox(kAlterados, mrNo);
      return mrCancel;
    });
  });
  Abre(
      [&](TF_Titulo_Pagar_Detalhe& d) {
        Aba(d);
        NaLinha(d, false, 9106, nullptr, [&](TForm_& f, TQuery&) {
          auto* edit = f.Ctl<TDBEdit>("Edt_CredioBancoFornecedorSicredi");
          f.Ctl<TSpeedButton>("btnBancoFornecedorSicredi")->SetEnabled(false);
          Mostra(edit);
          edit->SetFocus();
          ui::testing::pressKey(*edit, Qt::Key_F3);  // no search may open
          ui.expectBox(kAlterados, mrNo);
          return mrCancel;
        });
      },
      "MOD-9010");
}

// The slip pages' code edits take a typed line at most, on the info background; an agency
// number at most five digits.
TEST_F(LinhasTest, LimitesDosCodigosEDasAgencias) {
  const char* const codigos[] = {"edtCodBarBB",        "edtCodBarSantander",    "edtCodBarReal",       "edtCodBarUnb",
                                 "edtCodBarCtb",       "edtCodBarItau",         "edtCodBarBradesco",   "ed_Codigo_Barra",
                                 "edtCodBarHSBC",      "edtBanrisulCodBarraTT", "edtSafraCodBarraTT",  "edtSofisaCodBarraTT",
                                 "EdtCodBarraSicoob",  "Edt_CodBarraSicredi"};
  const char* const agencias[] = {"dbAgFornItau", "dbAgFornBradesco", "TabSheet1HSBC_AG", "edtBanrisulAgenciaFornecedor"};
  Abre([&](TF_Titulo_Pagar_Detalhe& d) {
    Aba(d);
    NaLinha(d, false, 901, nullptr, [&](TForm_& f, TQuery&) {
      for (const char* n : codigos) {
        SCOPED_TRACE(n);
        auto* e = f.Ctl<TEdit>(n);
        Tecla(*e, QString(50, u'3'));
        EXPECT_EQ(e->Text().size(), 47);
        EXPECT_EQ(e->Color(), clInfoBk);
        if (QLatin1String(n) == QLatin1String("edtCodBarItau")) Foto(f, QStringLiteral("itau_boleto_codigo"));
        e->SetText(QString());
      }
      for (const char* n : agencias) {
        SCOPED_TRACE(n);
        auto* e = f.Ctl<TDBEdit>(n);
        e->SetReadOnly(false);
        e->SetEnabled(true);
        e->SelectAll();
        Tecla(*e, QStringLiteral("1234567"));
        EXPECT_EQ(e->Text(), "12345");
      }
      ui.expectBox(kAlterados, mrNo);
      return mrCancel;
    });
  });
}

}  // namespace
