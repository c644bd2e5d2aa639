// The payable titles as the host opens them (`tavro-host --titulos-pagar`), driven only through
// the widgets a user touches: a ">=" search that survives the company combo and a column title,
// an invoice title opened with "&Altera", a receipt and an attachment opened from its link; every
// road that writes a cost share, each share read back by its key.
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "module/entry/Exports.h"
#include "module/incoming_invoices/U_NotasEntrada.h"
#include "module/incoming_invoices/U_NotasEntradaDetalhe.h"
#include "module/framework/U_Preview.h"
#include "module/framework/U_TAVRO.h"
#include "module/payables/U_Titulo_Pagar_Detalhe.h"
#include "module/payables/U_Titulo_Pagar_Detalhe_Custo.h"
#include "module/payables/U_Titulo_Pagar_Parcelas.h"
#include "platform/data/DBTables.h"
#include "platform/files/Shell.h"
#include "platform/report/Layout.h"
#include "platform/report/Render.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "titulo_demo_fixture.h"

namespace {

using ui::testing::ModalScript;

class PercursoTituloTest : public titulotest::TituloDemoTest {
protected:
  void SetUp() override {
    TituloDemoTest::SetUp();
    antigoTmp_ = qgetenv("TMPDIR");
    qputenv("TMPDIR", tmp_.path().toLocal8Bit());
    SetShellRunner([this](const QString& programa, const QStringList& args) {
      abertos_.push_back(programa + u' ' + args.join(u' '));
      return true;
    });
    usuario_ = Scalar("select user from dual").asText();
  }
  void TearDown() override {
    SetShellRunner({});
    qputenv("TMPDIR", antigoTmp_);
    TituloDemoTest::TearDown();
  }

  // Picks `texto` in a closed combo with the arrow keys, as a user who tabbed into it does.
  static void Escolhe(TWinControl& combo, const QString& texto) {
    auto* c = qobject_cast<QComboBox*>(combo.Widget());
    ASSERT_TRUE(c);
    const int alvo = c->findText(texto);
    ASSERT_GE(alvo, 0) << texto.toStdString();
    combo.SetFocus();
    for (int i = 0; i < 40 && c->currentIndex() != alvo; ++i)
      ui::testing::pressKey(combo, c->currentIndex() < alvo ? Qt::Key_Down : Qt::Key_Up);
    ASSERT_EQ(c->currentText(), texto);
  }

  static QTableView* Vista(TDBGrid& g) { return g.Widget()->findChild<QTableView*>(); }

  // A click on the title of the column showing `campo`.
  static void ClicaTitulo(TDBGrid& g, const char* campo) {
    QTableView* v = Vista(g);
    int secao = -1;
    for (int i = 0, visivel = 0; i < g.Columns()->Count(); ++i) {
      TColumn* c = g.Columns()->Items(i);
      if (!c->Visible()) continue;
      if (c->FieldName().compare(QLatin1String(campo), Qt::CaseInsensitive) == 0) secao = visivel;
      ++visivel;
    }
    ASSERT_GE(secao, 0) << campo;
    QHeaderView* h = v->horizontalHeader();
    v->scrollTo(v->model()->index(0, secao));
    QTest::mouseClick(h->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(h->sectionViewportPosition(secao) + h->sectionSize(secao) / 2, h->height() / 2));
  }

  // A click on a cell of the grid's current record.
  static void ClicaLinha(TDBGrid& g, int coluna, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTableView* v = Vista(g);
    const QModelIndex i = v->model()->index(std::max(0, g.DataSource()->DataSet()->RecNo() - 1), coluna);
    v->scrollTo(i);
    QTest::mouseClick(v->viewport(), Qt::LeftButton, mods, v->visualRect(i).center());
  }

  // The browse's search, typed and clicked.
  void Pesquisa(const QString& campo, const QString& operador, const QString& texto) {
    TF_Titulo_Pagar& f = *F_Titulo_Pagar;
    Escolhe(*f.ComboBox1, campo);
    Escolhe(*f.ComboBox2, operador);
    f.Word_Search->SetFocus();
    f.Word_Search->SelectAll();
    ui::testing::typeInto(*f.Word_Search, texto);
    ui::testing::click(*f.B_Pesquisa);
  }

  // Every state box ticked, then the title of that number alone.
  void Mostra(const std::string& numero) {
    TF_Titulo_Pagar& f = *F_Titulo_Pagar;
    for (TCheckBox* c : {f.CheckBox1, f.CheckBox2, f.CheckBox3})
      if (!c->Checked()) ui::testing::click(*c);
    Pesquisa(QStringLiteral("Numero_Titulo"), QStringLiteral("="), QString::fromStdString(numero));
    ASSERT_EQ(f.Q_TituloPagar->RecordCount(), 1) << numero;
  }

  // "&Altera" on the shown title; `passo` acts in the detail and leaves it as the user does.
  void Altera(const std::function<void(TF_Titulo_Pagar_Detalhe&)>& passo) {
    ModalScript::push("F_Titulo_Pagar_Detalhe", [&](TForm& f) {
      auto& d = static_cast<TF_Titulo_Pagar_Detalhe&>(f);
      ui::testing::showForm(d);
      passo(d);
      return d.ModalResult() != mrNone ? d.ModalResult() : mrCancel;
    });
    ui::testing::click(*F_Titulo_Pagar->B_Altera);
  }

  static void Aba(TF_Titulo_Pagar_Detalhe& d, TTabSheet* aba) {
    d.PageControl1->SetActivePage(aba);
    QApplication::processEvents();
  }

  std::set<int> Chaves() {
    std::set<int> out;
    TQuery& q = *F_Titulo_Pagar->Q_TituloPagar;
    for (q.First(); !q.Eof(); q.Next()) out.insert(q.FieldByName("SEQUENCIAL_TITULO_PAGAR")->AsInteger());
    return out;
  }

  // Titles of granted species meeting `where`.
  std::set<int> NoBanco(const std::string& where) {
    std::set<int> out;
    auto cur = db->query(
        "select t.sequencial_titulo_pagar from tavro_fin.titulo_pagar t where t.sequencial_especie_titulo in "
        "(select id_especie_titulo from tavro_fin.especie_titulo_usuario where usuario = '" + usuario_ + "') and (" + where + ")");
    while (cur->next()) out.insert(int(cur->value(0).asInt()));
    return out;
  }

  // The invoices' browse as the host opens it, listing the days around `nota`'s entry, and the
  // header of that invoice on its due dates for `passo`.
  void NoCabecalho(int nota, const std::function<void(TF_NotasEntradaDetalhe&)>& passo) {
    const double entrada = Scalar("select data_entrada from tavro_mat.nota_entrada where sequencial_nota_entrada = " +
                                  std::to_string(nota)).asDouble();
    delete F_NotasEntrada;
    F_NotasEntrada = nullptr;
    Ex_F_NotasEntrada(nullptr, false);
    ASSERT_TRUE(F_NotasEntrada);
    TF_NotasEntrada& n = *F_NotasEntrada;
    ui::testing::showForm(n);
    for (auto [edit, dia] : {std::pair{n.AdrockDateTimeEdit1, entrada - 1}, std::pair{n.AdrockDateTimeEdit2, entrada + 1}}) {
      edit->SetFocus();
      edit->SelectAll();
      ui::testing::typeInto(*edit, FormatDateTime(QStringLiteral("dd/mm/yyyy"), dia).remove(u'/'));
    }
    // F9 runs the search ("Executa Consulta").
    ui::testing::pressKey(n, Qt::Key_F9);
    ASSERT_TRUE(n.qryGrid->Active());
    ASSERT_TRUE(n.qryGrid->Locate("SEQUENCIAL_NOTA_ENTRADA", nota));
    ModalScript::push("F_NotasEntradaDetalhe", [&](TForm& f) {
      auto& h = static_cast<TF_NotasEntradaDetalhe&>(f);
      ui::testing::showForm(h);
      h.PageControl1->SetActivePage(h.tsVencimentos);
      passo(h);
      return mrCancel;
    });
    ui::testing::click(*n.B_Altera);
  }

  // Key and value of the cost shares of the titles meeting `where`, by key.
  std::vector<std::pair<int64_t, double>> Cotas(const std::string& where) {
    std::vector<std::pair<int64_t, double>> out;
    auto cur = db->query("select c.id_custo_titulo_pagar, c.valor from tavro_fin.custo_titulo_pagar c, tavro_fin.titulo_pagar t "
                         "where t.sequencial_titulo_pagar = c.sequencial_titulo_pagar and (" + where +
                         ") order by c.id_custo_titulo_pagar");
    while (cur->next()) out.emplace_back(cur->value(0).asInt(), cur->value(1).asDouble());
    return out;
  }
  int64_t UltimaCota() { return Scalar("select nvl(max(id_custo_titulo_pagar), 0) from tavro_fin.custo_titulo_pagar").asInt(); }

  // Rows of the titles meeting `where` that a road wrote: keys of their own, from the sequence,
  // after `antes`.
  void ChavesNovas(const std::string& where, int64_t antes, std::size_t quantas) {
    const auto cotas = Cotas(where);
    EXPECT_EQ(cotas.size(), quantas) << where;
    std::set<int64_t> chaves;
    const int64_t atual = Scalar("select tavro_fin.sq_custo_titulo_pagar.nextval from dual").asInt();
    for (const auto& [chave, valor] : cotas) {
      EXPECT_GT(chave, antes) << where;
      EXPECT_LT(chave, atual) << where;
      chaves.insert(chave);
    }
    EXPECT_EQ(chaves.size(), cotas.size()) << where;
  }

  std::string Numero(const std::string& where) {
    return Scalar("select min(numero_titulo) from tavro_fin.titulo_pagar t where " + where).asText();
  }

  QTemporaryDir tmp_;
  QByteArray antigoTmp_;
  std::vector<QString> abertos_;
  std::string usuario_;
};

TEST_F(PercursoTituloTest, BuscaValorEmpresaTituloDeNotaReciboEAnexo) {
  // The installation prints receipts in "LAYOUT_B".
  Exec("update tavro.config_tavro set imprime_recibo_pagar = 'LAYOUT_B', recibo_titulo_pagar = 1");
  Ex_F_Titulo_Pagar(nullptr, false);
  ASSERT_TRUE(F_Titulo_Pagar);
  TF_Titulo_Pagar& f = *F_Titulo_Pagar;
  ui::testing::showForm(f);

  // "Valor" ">=" 100, every state ticked.
  for (TCheckBox* c : {f.CheckBox1, f.CheckBox2, f.CheckBox3})
    if (!c->Checked()) ui::testing::click(*c);
  Pesquisa(QStringLiteral("Valor"), QStringLiteral(">="), QStringLiteral("100"));
  ASSERT_TRUE(f.Q_TituloPagar->Active());
  EXPECT_EQ(Chaves(), NoBanco("t.valor >= 100"));

  // The next company in the combo: the list stays, with the same operator, for that company.
  Escolhe(*f.Combo_Empresa, static_cast<QComboBox*>(f.Combo_Empresa->Widget())->itemText(1));
  const int empresa = VarToStr(f.Combo_Empresa->KeyValue()).toInt();
  ASSERT_GT(empresa, 0);
  ASSERT_TRUE(f.Q_TituloPagar->Active());
  const std::set<int> daEmpresa = NoBanco("t.valor >= 100 and t.codigo_empresa = " + std::to_string(empresa));
  ASSERT_FALSE(daEmpresa.empty());
  EXPECT_EQ(Chaves(), daEmpresa);
  EXPECT_EQ(f.ComboBox2->Text(), QStringLiteral(">="));
  ui::testing::picture(f, "titulo_pagar_percurso_busca_empresa");

  // The "Vencimento" title sorts the same titles by their due date.
  db->clearLog();
  db->setLogging(true);
  ClicaTitulo(*f.DBGrid1, "DATA_VENCIMENTO");
  db->setLogging(false);
  ASSERT_TRUE(f.Q_TituloPagar->Active());
  EXPECT_EQ(Chaves(), daEmpresa);
  std::string leitura;
  for (const std::string& s : Statements())
    if (s.find("FROM TAVRO_FIN.TITULO_PAGAR T") != std::string::npos) leitura = s;
  EXPECT_NE(leitura.find("T.VALOR >= :VALOR"), std::string::npos) << leitura;
  EXPECT_EQ(leitura.find(">>="), std::string::npos) << leitura;
  EXPECT_NE(leitura.find("ORDER BY"), std::string::npos) << leitura;
  double anterior = 0;
  for (f.Q_TituloPagar->First(); !f.Q_TituloPagar->Eof(); f.Q_TituloPagar->Next()) {
    const double v = f.Q_TituloPagar->FieldByName("DATA_VENCIMENTO")->AsFloat();
    EXPECT_LE(anterior, v);
    anterior = v;
  }
  ui::testing::picture(f, "titulo_pagar_percurso_ordem_vencimento");

  // Back to every company for the rest.
  Escolhe(*f.Combo_Empresa, static_cast<QComboBox*>(f.Combo_Empresa->Widget())->itemText(0));

  // An invoice title changed from the browse on screen: its value and its origin are not the
  // user's to change there (the invoice header, which keeps the browse hidden, is where they
  // are typed), so nothing of the title is written by leaving the detail.
  {
    const std::string numero = "123-1";
    const std::string onde = " where sequencial_titulo_pagar = " + std::to_string(Chave(numero));
    const double valor = Scalar("select valor from tavro_fin.titulo_pagar" + onde).asDouble();
    Mostra(numero);
    Altera([&](TF_Titulo_Pagar_Detalhe& d) {
      Aba(d, d.TabSheet1);
      EXPECT_FALSE(d.DBEdit7->Enabled());
      EXPECT_FALSE(d.RG_Origem->Enabled());
      ui::testing::click(*d.B_Sair);
    });
    EXPECT_DOUBLE_EQ(Scalar("select valor from tavro_fin.titulo_pagar" + onde).asDouble(), valor);
    EXPECT_FALSE(Scalar("select sequencial_nota_entrada from tavro_fin.titulo_pagar" + onde).isNull());
  }

  // "&Recibo" in "LAYOUT_B" for a payment with a fine: the words say the figures, both copies.
  {
    Exec("update tavro_fin.pagamento_titulo set acrescimo1 = 20 where sequencial_movimento_bancario = 930002");
    Mostra("R-9101");
    {
      // A Ctrl+click on the row, as the user picks titles for the receipt.
      auto* view = f.DBGrid1->Widget()->findChild<QTableView*>();
      if (!view) view = qobject_cast<QTableView*>(f.DBGrid1->Widget());
      ASSERT_NE(view, nullptr);
      const QRect r = view->visualRect(view->model()->index(0, 1));
      ASSERT_TRUE(r.isValid());
      QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, r.center());
    }
    ASSERT_EQ(f.DBGrid1->SelectedRows()->Count(), 1);
    rpt::Document doc;
    ModalScript::push("F_Preview", [&doc](TForm& form) {
      auto& preview = static_cast<TF_Preview&>(form);
      preview.ppViewer1->RenderPages();
      doc = *preview.ppViewer1->Document();
      return mrOk;
    });
    ui::testing::click(*f.B_Recibo);
    ASSERT_EQ(doc.PageCount(), 1);
    ui::testing::keep(rpt::RenderPageImage(doc, 0, 96), QStringLiteral("titulo_pagar_percurso_recibo_layout_b"));
    for (const char* via : {"1", "2"}) {
      const rpt::Item* figura = doc.pages[0].Find(QStringLiteral("ppValorRecebido") + via);
      const rpt::Item* extenso = doc.pages[0].Find(QStringLiteral("ppExtenso") + via);
      ASSERT_TRUE(figura && extenso) << via;
      EXPECT_EQ(figura->text, QStringLiteral("1.020,00"));
      EXPECT_EQ(extenso->text, QStringLiteral("(mil e vinte reais)"));
      EXPECT_EQ(extenso->text, "(" + ValorPorExtenso(QString(figura->text).remove('.').replace(',', '.').toDouble()) + ")");
    }
  }

  // The demo's attachment of D-1002 opened from its "Arquivo" link lands in the private folder.
  {
    Mostra("D-1002");
    Altera([&](TF_Titulo_Pagar_Detalhe& d) {
      Aba(d, d.tabAnexos);
      TDBGrid& g = *d.cxGridAnexos;
      ASSERT_GT(d.Q_TituloPagarAnexos->RecordCount(), 0);
      int coluna = -1;
      for (int i = 0; i < g.Columns()->Count(); ++i)
        if (g.Columns()->Items(i)->FieldName() == QLatin1String("NOME_ARQUIVO")) coluna = i;
      ASSERT_GE(coluna, 0);
      QTableView* v = Vista(g);
      v->setCurrentIndex(v->model()->index(0, coluna));
      ClicaLinha(g, coluna);
      ui::testing::click(*d.B_Sair);
    });
    const QString privada = QDir(tmp_.path()).filePath(QStringLiteral("tavro-%1").arg(::geteuid()));
    const QString arquivo = privada + QStringLiteral("/MORVELIN/contrato_fornecedor.txt");
    ASSERT_EQ(abertos_.size(), 1u);
    EXPECT_EQ(abertos_[0], QStringLiteral("xdg-open ") + arquivo);
    EXPECT_TRUE(QFileInfo(arquivo).isFile());
    EXPECT_EQ(QFileInfo(arquivo).permissions() & 0x0777, QFileDevice::Permissions(0x0600));
    EXPECT_EQ(QFileInfo(privada).permissions() & 0x0777, QFileDevice::Permissions(0x0700));
  }
}

// The value of an invoice's title is typed where the user reaches it: the invoice header of the
// incoming invoices (the browse stays hidden), its due-date tab, "Modifica", the title's "Valor",
// Tab, "&Grava", closed. The stored value and its cost split add up.
TEST_F(PercursoTituloTest, ValorDoTituloDaNotaDigitadoNoCabecalhoRefazOCusto) {
  const std::string numero = "123-1";
  const int chave = Chave(numero);
  const std::string onde = " where sequencial_titulo_pagar = " + std::to_string(chave);
  const int nota = int(Scalar("select sequencial_nota_entrada from tavro_fin.titulo_pagar" + onde).asInt());
  // A close offers to save what is left in edit; declined: what is checked is what was stored.
  ui.expectBox("Dados alterados. Deseja gravar o registro?", mrNo);
  NoCabecalho(nota, [&](TF_NotasEntradaDetalhe& h) {
    EXPECT_TRUE(h.Q_Titulo_Pagar->Locate("NUMERO_TITULO", QString::fromStdString(numero)));
    ModalScript::push("F_Titulo_Pagar_Detalhe", [&](TForm& t) {
      auto& d = static_cast<TF_Titulo_Pagar_Detalhe&>(t);
      ui::testing::showForm(d);
      Aba(d, d.TabSheet1);
      EXPECT_TRUE(d.DBEdit7->Enabled());
      d.DBEdit7->SetFocus();
      d.DBEdit7->SelectAll();
      ui::testing::typeInto(*d.DBEdit7, QStringLiteral("175,25"));
      ui::testing::pressKey(*d.DBEdit7, Qt::Key_Tab);
      ui::testing::click(*d.B_Grava);
      Aba(d, d.TabSheet2);
      ui::testing::picture(d, "titulo_pagar_percurso_distribuicao_apos_valor");
      ui::testing::click(*d.B_Sair);
      return d.ModalResult() != mrNone ? d.ModalResult() : mrCancel;
    });
    ui::testing::click(*h.b_modifica_vencimento);
  });
  EXPECT_DOUBLE_EQ(Scalar("select valor from tavro_fin.titulo_pagar" + onde).asDouble(), 175.25);
  EXPECT_DOUBLE_EQ(Scalar("select sum(valor) from tavro_fin.custo_titulo_pagar" + onde).asDouble(), 175.25);
}

// Every road that writes a cost share, as the user takes it, each share read back by its key:
// the share editor's add, change and delete, the installments, the invoice header's automatic
// store and typed value, and the split table.
TEST_F(PercursoTituloTest, CadaCaminhoGuardaACotaPelaSuaChave) {
  const std::string t4711 = "t.numero_titulo = '4711'";
  const int nota123 = int(Scalar("select sequencial_nota_entrada from tavro_fin.titulo_pagar where numero_titulo = '123-1'").asInt());
  const int notaAdt = int(Scalar("select sequencial_nota_entrada from tavro_fin.titulo_pagar where numero_titulo = 'ADT-1'").asInt());
  int64_t chaveEditor = 0;
  // "M&odifica" on the browse's 4711, "Distribuição Financeira": `edita` types in the editor, which saves.
  const auto modifica = [&](const std::function<void(TF_Titulo_Pagar_Detalhe_Custo&)>& edita) {
    Mostra("4711");
    Altera([&](TF_Titulo_Pagar_Detalhe& d) {
      Aba(d, d.TabSheet2);
      ModalScript::push("F_Titulo_Pagar_Detalhe_Custo", [&](TForm& f) {
        auto& e = static_cast<TF_Titulo_Pagar_Detalhe_Custo&>(f);
        ui::testing::showForm(e);
        edita(e);
        ui::testing::click(*e.B_Grava);
        return e.ModalResult() != mrNone ? e.ModalResult() : mrOk;
      });
      ui::testing::click(*d.b_modifica);
      ui::testing::click(*d.B_Sair);
    });
  };
  const auto digita = [](TDBEdit* e, const char* texto) {
    e->SetFocus();
    e->SelectAll();
    ui::testing::typeInto(*e, QString::fromLatin1(texto));
    ui::testing::pressKey(*e, Qt::Key_Tab);
  };
  const struct {
    const char* nome;
    std::function<void()> anda;
  } caminhos[] = {
      {"A&diciona em 4711",
       [&] {
         ASSERT_TRUE(Cotas(t4711).empty());
         Ex_F_Titulo_Pagar(nullptr, false);
         ui::testing::showForm(*F_Titulo_Pagar);
         Mostra("4711");
         Altera([&](TF_Titulo_Pagar_Detalhe& d) {
           Aba(d, d.TabSheet2);
           ModalScript::push("F_Titulo_Pagar_Detalhe_Custo", [&](TForm& f) {
             auto& e = static_cast<TF_Titulo_Pagar_Detalhe_Custo&>(f);
             ui::testing::showForm(e);
             chaveEditor = e.MainTable->FieldByName("ID_CUSTO_TITULO_PAGAR")->AsInteger();
             EXPECT_EQ(e.MainTable->FieldByName("VALOR")->AsFloat(), 80);
             digita(e.DBEdit2, "1");
             digita(e.DBEdit1, "10");
             ui::testing::click(*e.B_Grava);
             return e.ModalResult() != mrNone ? e.ModalResult() : mrOk;
           });
           // On a stored title not in edit the first click only puts it back in edit.
           ui::testing::click(*d.b_adiciona);
           if (ModalScript::pendingCount() > 0) ui::testing::click(*d.b_adiciona);
           ui::testing::picture(d, "titulo_pagar_percurso_distribuicao_adicionada");
           EXPECT_EQ(d.Q_Total_Custo->FieldByName("VALOR_DISTRIBUIDO")->AsFloat(), 80);
           EXPECT_EQ(d.Q_Total_Custo->FieldByName("A_DISTRIBUIR")->AsFloat(), 0);
           ui::testing::click(*d.B_Sair);
         });
         EXPECT_GT(chaveEditor, 0);
         EXPECT_EQ(Cotas(t4711), (std::vector<std::pair<int64_t, double>>{{chaveEditor, 80}}));
       }},
      {"M&odifica para 50",
       [&] {
         modifica([&](TF_Titulo_Pagar_Detalhe_Custo& e) { digita(e.DBEdit4, "50"); });
         EXPECT_EQ(Cotas(t4711), (std::vector<std::pair<int64_t, double>>{{chaveEditor, 50}}));
       }},
      {"E&xclui",
       [&] {
         ui.expectBox("Deseja excluir registro?", mrYes);
         ui.expectBox(QRegularExpression(QStringLiteral("^Atenção! Faltam .*80,00 a serem distribuídos na apuração dos custos!!!$")),
                      mrOk);
         Mostra("4711");
         Altera([&](TF_Titulo_Pagar_Detalhe& d) {
           Aba(d, d.TabSheet2);
           ui::testing::click(*d.b_exclui);
           ui::testing::click(*d.B_Sair);
         });
         EXPECT_TRUE(Cotas(t4711).empty());
       }},
      {"G&erar Parcelas em 123-1",
       [&] {
         const auto antes = Cotas("t.numero_titulo = '123-1'");
         ASSERT_EQ(antes.size(), 2u);
         const int64_t ultimo = Scalar("select max(sequencial_titulo_pagar) from tavro_fin.titulo_pagar").asInt();
         const int64_t ultima = UltimaCota();
         ui.expectBox("Confirma a criação das parcelas?", mrYes);
         ui.expectBox("Parcelas geradas com sucesso !", mrOk);
         ui.expectBox("Dados alterados. Deseja gravar o registro?", mrNo);
         NoCabecalho(nota123, [&](TF_NotasEntradaDetalhe& h) {
           ASSERT_TRUE(h.Q_Titulo_Pagar->Locate("NUMERO_TITULO", QStringLiteral("123-1")));
           ModalScript::push("F_Titulo_Pagar_Detalhe", [&](TForm& t) {
             auto& d = static_cast<TF_Titulo_Pagar_Detalhe&>(t);
             ui::testing::showForm(d);
             ModalScript::push("F_GerarParcelasContasPagar", [&](TForm& f) {
               auto& g = static_cast<TF_GerarParcelasContasPagar&>(f);
               ui::testing::showForm(g);
               g.Edit1->SetFocus();
               g.Edit1->SelectAll();
               ui::testing::typeInto(*g.Edit1, QStringLiteral("2"));
               ui::testing::click(*g.B_OK);
               return mrCancel;
             });
             ui::testing::click(*d.b_parcela);
             ui::testing::click(*d.B_Sair);
             return d.ModalResult() != mrNone ? d.ModalResult() : mrCancel;
           });
           ui::testing::click(*h.b_modifica_vencimento);
         });
         const std::string novas = "t.sequencial_titulo_pagar > " + std::to_string(ultimo);
         ASSERT_EQ(Scalar("select count(*) from tavro_fin.titulo_pagar t where " + novas).asInt(), 2);
         ChavesNovas(novas, ultima, 4);
         EXPECT_EQ(Cotas("t.numero_titulo = '123-1'"), antes);
       }},
      {"gravação automática da nota de ADT-1",
       [&] {
         Exec("update tavro.config_tavro set insere_titulo_automatico_nf = 1");
         const int64_t ultimo = Scalar("select max(sequencial_titulo_pagar) from tavro_fin.titulo_pagar").asInt();
         const int64_t ultima = UltimaCota();
         NoCabecalho(notaAdt, [&](TF_NotasEntradaDetalhe& h) {
           // The title is stored before the detail shows; the user moves its due date past the
           // company's minimum term, saves and leaves.
           ModalScript::push("F_Titulo_Pagar_Detalhe", [&](TForm& t) {
             auto& d = static_cast<TF_Titulo_Pagar_Detalhe&>(t);
             ui::testing::showForm(d);
             Aba(d, d.TabSheet1);
             const double entrada = Scalar("select data_entrada from tavro_mat.nota_entrada where sequencial_nota_entrada = " +
                                           std::to_string(notaAdt)).asDouble();
             d.DBDateEdit3->SetFocus();
             d.DBDateEdit3->SelectAll();
             ui::testing::typeInto(*d.DBDateEdit3, FormatDateTime(QStringLiteral("dd/mm/yyyy"), entrada + 30).remove(u'/'));
             ui::testing::pressKey(*d.DBDateEdit3, Qt::Key_Tab);
             ui::testing::click(*d.B_Grava);
             ui::testing::click(*d.B_Sair);
             return d.ModalResult() != mrNone ? d.ModalResult() : mrCancel;
           });
           ui::testing::click(*h.b_add_vencimento);
         });
         const std::string nova = "t.sequencial_titulo_pagar > " + std::to_string(ultimo);
         ASSERT_EQ(Scalar("select count(*) from tavro_fin.titulo_pagar t where " + nova).asInt(), 1);
         ChavesNovas(nova, ultima, 1);
         Exec("update tavro.config_tavro set insere_titulo_automatico_nf = 0");
       }},
      {"valor de 123-1 digitado no cabeçalho",
       [&] {
         const int64_t ultima = UltimaCota();
         const std::size_t linhas =
             std::size_t(Scalar("select count(*) from tavro_mat.nota_entrada_custo where sequencial_nota_entrada = " +
                                std::to_string(nota123)).asInt());
         ui.expectBox("Dados alterados. Deseja gravar o registro?", mrNo);
         NoCabecalho(nota123, [&](TF_NotasEntradaDetalhe& h) {
           ASSERT_TRUE(h.Q_Titulo_Pagar->Locate("NUMERO_TITULO", QStringLiteral("123-1")));
           ModalScript::push("F_Titulo_Pagar_Detalhe", [&](TForm& t) {
             auto& d = static_cast<TF_Titulo_Pagar_Detalhe&>(t);
             ui::testing::showForm(d);
             Aba(d, d.TabSheet1);
             digita(d.DBEdit7, "150");
             ui::testing::click(*d.B_Grava);
             ui::testing::click(*d.B_Sair);
             return d.ModalResult() != mrNone ? d.ModalResult() : mrCancel;
           });
           ui::testing::click(*h.b_modifica_vencimento);
         });
         ChavesNovas("t.numero_titulo = '123-1'", ultima, linhas);
       }},
      {"tabela de rateio no plano unificado",
       [&] {
         Exec("update tavro.config_tavro set plano_contas_unificado = 1");
         const int64_t ultima = UltimaCota();
         ui.expectBox("Deseja incluir a Distribuição Financeira com base na Tabela Abate e expedição 70/30?", mrYes);
         // The titles' browse again, as the host opens it.
         Ex_F_Titulo_Pagar(nullptr, false);
         ui::testing::showForm(*F_Titulo_Pagar);
         Mostra("4711");
         Altera([&](TF_Titulo_Pagar_Detalhe& d) {
           Aba(d, d.TabSheet2);
           d.Edit2->SetFocus();
           ui::testing::typeInto(*d.Edit2, QStringLiteral("1"));
           ui::testing::click(*d.SpeedButton5);
           ui::testing::click(*d.B_Sair);
         });
         ChavesNovas(t4711, ultima, 2);
         Exec("update tavro.config_tavro set plano_contas_unificado = 0");
       }},
  };
  for (const auto& c : caminhos) {
    SCOPED_TRACE(c.nome);
    c.anda();
    EXPECT_EQ(ui.script().pendingCount(), 0);
  }
}

}  // namespace
