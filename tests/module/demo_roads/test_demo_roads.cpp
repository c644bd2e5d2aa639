// The user's roads on the demo as shipped: each case opens the screen the user opens (the
// browse's buttons, the header, the managers reached from them), types, clicks and answers the
// boxes, against the fake peers, and ends at the rows and files of its road. Nothing here adds a
// row or a column: what a road needs is the demo's. A road the demo cannot reach fails under its
// name.
#include "module/demo_roads/demo_roads_fixture.h"

namespace {

using demoroads::DemoRoadsTest;
using demoroads::kStatus;
using tavrotest::FakeEdocServer;
using ui::testing::ModalScript;

// ---------------------------------------------------------------- the browse's files

// "Visualizar" and "Exportar" on an incoming invoice whose NF-e is authorised: the DANFE opens,
// the XML lands in the chosen folder as the demo keeps it.
TEST_F(DemoRoadsTest, BrowseFilesOfAnAuthorisedNFe) {
  // One row for each road: visualizar picks the branch, true for the DANFE opened through the
  // shell and false for the XML written to a folder. empresa and numero together find the invoice.
  const struct {
    const char* estrada;
    int empresa, numero;
    bool visualizar;
  } estradas[] = {
      {"Visualizar: a DANFE da NF-e 6101 abre", 1, 6101, true},
      {"Exportar: o XML da NF-e 6102", 1, 6102, false},
      {"Exportar: o XML da NF-e 6103 da empresa dos componentes", 2, 6103, false},
  };
  for (const auto& e : estradas) {
    SCOPED_TRACE(e.estrada);
    // The roads share the fixture, so what the last one left is cleared: otherwise the count of
    // opened files would add up and an XML from an earlier export could be taken for the new one.
    abertos.clear();
    for (const QString& f : QDir(pasta.path()).entryList(QDir::Files)) QFile::remove(pasta.filePath(f));
    TF_NotasEntrada& f = Browse();
    // The browse stays open between the roads, so the tick of the invoice before is removed; the
    // export then has just the row that Linha ticks next.
    f.btnDesmarcarTodos->Click();
    ASSERT_TRUE(Linha(Nota(e.empresa, e.numero), true)) << e.estrada << ": a nota não está na lista";
    const std::string onde = "where id_nota_fiscal = (select id_nota_fiscal from tavro_mat.nota_entrada where "
                             "codigo_empresa = " + std::to_string(e.empresa) + " and nota_entrada = " +
                             std::to_string(e.numero) + ")";
    // The access key is read from the database because it names the exported file: the test looks
    // for the key followed by .xml.
    const std::string chave = Texto("select chave_acesso from tavro_nfe.nota_fiscal " + onde);
    if (e.visualizar) {
      // The answer to the box has to be queued before the click, since the click doesn't return
      // until the box has been answered.
      ui.expectBox("Donwload realizado com sucesso, abrindo arquivo ...", mrOk);
      ui::testing::click(*f.btnVisualizar);
      ASSERT_EQ(abertos.size(), 1) << e.estrada << ": nenhuma DANFE foi aberta";
      // The first argument given to the shell is taken as the path. The file's first bytes must be
      // the PDF signature, so an empty file or an error page saved as a PDF fails.
      QFile pdf(abertos.front());
      ASSERT_TRUE(pdf.open(QIODevice::ReadOnly)) << abertos.front().toStdString();
      EXPECT_TRUE(pdf.read(5).startsWith("%PDF")) << e.estrada;
      continue;
    }
    // The script is queued under the form's name and runs when the click further down opens that
    // form. It captures by reference, which holds because the form opens and closes within this
    // same pass of the loop.
    ModalScript::push("F_ExportarDocumentos", [&](TForm& form) {
      auto& d = static_cast<TF_ExportarDocumentos&>(form);
      ui::testing::typeInto(*d.edtCaminho, pasta.path());
      ui.expectBox("XML(s) exportado(s) com sucesso!", mrOk);
      ui::testing::click(*d.btnExportar);
      d.B_Sair->Click();
      return mrCancel;
    });
    ui::testing::click(*f.btnExportar);
    QFile xml(pasta.filePath(QString::fromStdString(chave) + ".xml"));
    ASSERT_TRUE(xml.open(QIODevice::ReadOnly)) << e.estrada << ": o XML não foi gravado";
    // The whole file is compared with the arquivo_nfe column, so a changed line break, encoding or
    // declaration counts as a failure too.
    EXPECT_EQ(xml.readAll().toStdString(), Texto("select arquivo_nfe from tavro_nfe.nota_fiscal " + onde));
  }
}

// ---------------------------------------------------------------- the header

// "Altera" on the invoice of free-text lines, "Modifica" on each line and "Grava": the line
// saves as the demo has it (its NCM is a fiscal class) and the taxation is made again.
TEST_F(DemoRoadsTest, FreeTextLinesSaveAsTheDemoHasThem) {
  // The invoice of the demo's free-text lines (the carcasses sold by the kilo among them).
  const int nota = int(Scalar("select min(sequencial_nota_entrada) from tavro_pec.item_descricao_nota "
                              "where descricao = 'Carcaça bovina resfriada'").asInt());
  ASSERT_GT(nota, 0) << "Itens de texto: a demonstração não tem linhas de texto";
  // The same from and where serve any count of this invoice's lines, so the expected total is
  // taken from the rows the editor is going to walk through.
  const std::string linhas = "from tavro_pec.item_descricao_nota where sequencial_nota_entrada = " + std::to_string(nota);
  const int total = int(Scalar("select count(*) " + linhas).asInt());
  ASSERT_GE(total, 1);
  ASSERT_TRUE(Linha(nota, false)) << "Itens de texto: a nota não está na lista";
  int gravadas = 0;
  // The header's script holds the whole walk: it opens the tab, goes through the lines and pushes
  // a script for the line editor before each click. It returns mrCancel because the lines are
  // saved by their own editor and the header itself has nothing to keep.
  ModalScript::push("F_NotasEntradaDetalhe", [&](TForm& form) {
    auto& d = static_cast<TF_NotasEntradaDetalhe&>(form);
    d.PageControl1->SetActivePage(d.TabSheet7);
    TQuery& q = *d.Q_ItemNotaServico;
    // EXPECT and not ASSERT, because ASSERT returns without a value and this lambda has to return
    // a modal result.
    EXPECT_TRUE(d.TabSheet7->TabVisible() && q.Active()) << "Itens de texto: a aba das linhas não abriu";
    for (q.First(); !q.Eof(); q.Next()) {
      const QString descricao = q.FieldByName("DESCRICAO")->AsString();
      SCOPED_TRACE(descricao.toStdString());
      // Pushed once for each line, just before the click that opens the editor, so that the
      // scripts and the openings stay in step.
      ModalScript::push("F_NotasEntradaDetalheItemNota", [&](TForm& editor) {
        auto& e = static_cast<TF_NotasEntradaDetalheItemNota&>(editor);
        ui::testing::click(*e.B_Grava);
        // A table back in dsBrowse means that the post went through and the line counts as saved.
        // If it is still editing, the edit is cancelled so that the next line can be opened; the
        // line is then missing from gravadas and the comparison with total fails.
        if (e.MainTable->State() == dsBrowse) ++gravadas;
        else e.MainTable->Cancel();
        return mrOk;
      });
      ui::testing::click(*d.SpeedButton2);
    }
    return mrCancel;
  });
  ui::testing::click(*Browse().B_Altera);
  EXPECT_EQ(gravadas, total) << "Itens de texto: linhas que a demonstração não deixa gravar";
  // No box was expected on this road, so one that did appear is reported with its text, which says
  // why a line was refused.
  for (const auto& b : ui.boxes()) ADD_FAILURE() << "Itens de texto: caixa " << b.box.text.toStdString();
  // The rows of the taxation are counted after the header has closed, by the invoice's key. One
  // row is enough: the test asks that the taxation exists, not what its values are.
  EXPECT_GT(Scalar("select count(*) from tavro_mat.tributacao_entrada where sequencial_nota_entrada = " +
                   std::to_string(nota)).asInt(),
            0)
      << "Itens de texto: a tributação não foi gerada";
}

// "Altera" on the company's first invoice of January with goods lines and on the first with
// livestock lines, "Modifica" on each line of its tab and "Grava": every line saves as the demo
// has it.
TEST_F(DemoRoadsTest, ItemEditorsSaveTheDemosLines) {
  // The two item editors are different form classes, so what the loop needs from them, the save
  // button and the edited table, is brought to one shape here.
  struct Editor {
    TSpeedButton* grava;
    TQuery* tabela;
  };
  // The roads differ in data and in five accessors, and the loop below is the same for both. The
  // accessors take the form as a parameter because no header exists yet when the table is built.
  const struct {
    const char* estrada;
    const char* linhas;  // the table of the lines
    const char* formulario;
    std::function<TTabSheet*(TF_NotasEntradaDetalhe&)> aba;
    std::function<TQuery*(TF_NotasEntradaDetalhe&)> dados;
    std::function<TControl*(TF_NotasEntradaDetalhe&)> modifica;
    std::function<Editor(TForm&)> editor;
  } estradas[] = {
      {"Itens de mercadoria", "tavro_mat.item_entrada", "F_NotasEntradaDetalheItem",
       [](TF_NotasEntradaDetalhe& d) { return d.TabSheet2; }, [](TF_NotasEntradaDetalhe& d) { return d.Q_Item_Entrada; },
       [](TF_NotasEntradaDetalhe& d) -> TControl* { return d.b_modifica_item; },
       [](TForm& f) {
         auto& e = static_cast<TF_NotasEntradaDetalheItem&>(f);
         return Editor{e.B_Grava, e.MainTable};
       }},
      {"Itens de animais", "tavro_pec.item_especie_nota", "F_NotasEntradaDetalheItemEspecie",
       [](TF_NotasEntradaDetalhe& d) { return d.TabSheet8; }, [](TF_NotasEntradaDetalhe& d) { return d.Q_ItemEspecieNota; },
       [](TF_NotasEntradaDetalhe& d) -> TControl* { return d.SpeedButton3; },
       [](TForm& f) {
         auto& e = static_cast<TF_NotasEntradaDetalheItemEspecie&>(f);
         return Editor{e.B_Grava, e.MainTable};
       }},
  };
  for (const auto& e : estradas) {
    SCOPED_TRACE(e.estrada);
    // The exists clause keeps to invoices that have a line in e.linhas, and min takes the lowest
    // key among them. The table name is joined into the text from the constants above, as a table
    // can't be a bind value.
    const int nota = int(Scalar(std::string("select min(n.sequencial_nota_entrada) from tavro_mat.nota_entrada n where "
                                            "n.codigo_empresa = 1 and n.data_entrada between "
                                            "to_date('01/01/2026', 'dd/mm/yyyy') and to_date('31/01/2026', 'dd/mm/yyyy') "
                                            "and exists (select 1 from ") + e.linhas +
                                " l where l.sequencial_nota_entrada = n.sequencial_nota_entrada)").asInt());
    ASSERT_GT(nota, 0) << e.estrada << ": a demonstração não tem nota de janeiro com essas linhas";
    const int total = int(Scalar(std::string("select count(*) from ") + e.linhas + " where sequencial_nota_entrada = " +
                                 std::to_string(nota)).asInt());
    // The browse of the road before is dropped and its pointer cleared, so that Linha makes a new
    // one through Browse with the list read again.
    if (F_NotasEntrada) F_NotasEntrada->Free();  // its destroy handler frees the header too
    F_NotasEntrada = nullptr;
    ASSERT_TRUE(Linha(nota, false)) << e.estrada << ": a nota não está na lista";
    int gravadas = 0;
    ModalScript::push("F_NotasEntradaDetalhe", [&](TForm& form) {
      auto& d = static_cast<TF_NotasEntradaDetalhe&>(form);
      d.PageControl1->SetActivePage(e.aba(d));
      TQuery& q = *e.dados(d);
      EXPECT_TRUE(e.aba(d)->TabVisible() && q.Active()) << e.estrada << ": a aba das linhas não abriu";
      for (q.First(); !q.Eof(); q.Next()) {
        // The record's position is noted before the editor opens, because saving may refresh the
        // lines and leave the cursor elsewhere.
        const int linha = q.RecNo();
        ModalScript::push(e.formulario, [&](TForm& f) {
          const Editor ed = e.editor(f);
          ui::testing::click(*ed.grava);
          // Same rule as for the free-text lines: dsBrowse after the click is a saved line, and a
          // refused one is cancelled so that the walk goes on and the count falls short.
          if (ed.tabela->State() == dsBrowse) ++gravadas;
          else ed.tabela->Cancel();
          return mrOk;
        });
        ui::testing::click(*e.modifica(d));
        if (q.RecNo() != linha) q.MoveBy(linha - q.RecNo());
      }
      return mrCancel;
    });
    ui::testing::click(*Browse().B_Altera);
    // total was counted before the form opened, straight from the table, so a line that the tab
    // doesn't show fails here as well as one that isn't saved.
    EXPECT_EQ(gravadas, total) << e.estrada << ": linhas que a demonstração não deixa gravar";
  }
}

// The header's due dates on the company's closed purchase of January whose second title awaits
// approval: "Adiciona" fills a title from the invoice and "Grava" stores it; "Modifica" opens the
// pending title and "Grava" keeps it.
TEST_F(DemoRoadsTest, HeaderDueDatesReachThePayableTitles) {
  // The title leads to the invoice and not the other way round: the lowest title key that is
  // pending, belongs to company 1 and has an invoice dated in January. The browse lists January,
  // so the invoice found can be located there.
  const int titulo = int(Scalar("select min(t.sequencial_titulo_pagar) from tavro_fin.titulo_pagar t, tavro_mat.nota_entrada n "
                                "where n.sequencial_nota_entrada = t.sequencial_nota_entrada and n.codigo_empresa = 1 and "
                                "t.situacao_aprovacao = 'P' and n.data_entrada between to_date('01/01/2026', 'dd/mm/yyyy') "
                                "and to_date('31/01/2026', 'dd/mm/yyyy')").asInt());
  ASSERT_GT(titulo, 0) << "Vencimentos: a demonstração não tem compra de janeiro com título a aprovar";
  const int nota = int(Scalar("select sequencial_nota_entrada from tavro_fin.titulo_pagar where sequencial_titulo_pagar = " +
                              std::to_string(titulo)).asInt());
  // The header's tab is searched by the title's number, while the key is kept to check that the
  // record opened is the same one.
  const QString numero = QString::fromStdString(
      Texto("select numero_titulo from tavro_fin.titulo_pagar where sequencial_titulo_pagar = " + std::to_string(titulo)));
  // Kept as text and run twice in each road, before and after, so that the check is on the
  // difference and doesn't depend on how many titles the demo has.
  const std::string titulos = "select count(*) from tavro_fin.titulo_pagar where sequencial_nota_entrada = " + std::to_string(nota);
  const struct {
    const char* estrada;
    bool novo;
  } estradas[] = {{"Vencimentos: Adiciona", true}, {"Vencimentos: Modifica", false}};
  for (const auto& e : estradas) {
    SCOPED_TRACE(e.estrada);
    const int64_t antes = Scalar(titulos).asInt();
    // A new browse for each road, so that the second one reads the invoice again after the first
    // has added a title to it.
    if (F_NotasEntrada) F_NotasEntrada->Free();  // its destroy handler frees the header too
    F_NotasEntrada = nullptr;
    ASSERT_TRUE(Linha(nota, false)) << e.estrada << ": a nota não está na lista";
    bool detalhe = false;
    // Two modal forms are nested: the header's script pushes the title's script and then clicks,
    // so the title opens and closes while the header is still open.
    ModalScript::push("F_NotasEntradaDetalhe", [&](TForm& form) {
      auto& h = static_cast<TF_NotasEntradaDetalhe&>(form);
      h.PageControl1->SetActivePage(h.tsVencimentos);
      ModalScript::push("F_Titulo_Pagar_Detalhe", [&](TForm&) {
        detalhe = true;
        TQuery* t = F_Titulo_Pagar->Q_TituloPagar;
        // Checked just for "Modifica": a title being added has a key of its own, which can't be
        // the pending one's.
        if (!e.novo) EXPECT_EQ(t->FieldByName("SEQUENCIAL_TITULO_PAGAR")->AsInteger(), titulo) << e.estrada;
        ui::testing::click(*F_Titulo_Pagar_Detalhe->B_Grava);
        // The dataset belongs to F_Titulo_Pagar and not to the detail form, so its state is read
        // there. dsBrowse shows that "Grava" posted the record.
        EXPECT_EQ(t->State(), dsBrowse) << e.estrada << ": o título não gravou";
        return mrOk;
      });
      if (e.novo) {
        ui::testing::click(*h.b_add_vencimento);
      } else {
        // The button acts on the current row, so the pending title is made current first; the
        // invoice has more than one title.
        EXPECT_TRUE(h.Q_Titulo_Pagar->Locate("NUMERO_TITULO", numero)) << e.estrada << ": o título não está na aba";
        ui::testing::click(*h.b_modifica_vencimento);
      }
      return mrCancel;
    });
    ui::testing::click(*Browse().B_Altera);
    EXPECT_TRUE(detalhe) << e.estrada << ": o título não abriu";
    // Adding must bring one title more and modifying none: with two titles at the start, the first
    // road ends at three, and the second starts and ends at three.
    EXPECT_EQ(Scalar(titulos).asInt(), antes + (e.novo ? 1 : 0)) << e.estrada;
  }
}

// The header's "Financeiro" tab of invoice 30001 (no distribution yet), "&Adiciona": the editor
// proposes the whole value; the commitment and the cost object chosen by their searches, "Grava"
// stores the row.
TEST_F(DemoRoadsTest, HeaderCostDistributionOfAPurchase) {
  const int nota = Nota(1, 30001);
  ASSERT_GT(nota, 0) << "Distribuição financeira: a nota 30001 não está na demonstração";
  // Count and sum are put in one text, so a single comparison covers both. nvl turns the sum over
  // no rows into 0, which makes an invoice without distribution read 0/0.
  const std::string linhas = "select count(*) || '/' || nvl(sum(valor), 0) from tavro_mat.nota_entrada_custo where "
                             "sequencial_nota_entrada = " + std::to_string(nota);
  // The precondition of the road: with a row already stored, the value proposed would not be the
  // whole one and the count at the end would not be 1.
  ASSERT_EQ(Texto(linhas), "0/0");
  const std::string onde = " from tavro_mat.nota_entrada where sequencial_nota_entrada = " + std::to_string(nota);
  // The total is read twice, as a number to compare with the field's value and as the database's
  // own text to compare with the stored row. Formatting the double here could give other digits or
  // another decimal separator than the query does.
  const double total = Scalar("select valor_total" + onde).asDouble();
  const std::string totalTexto = Texto("select '' || valor_total" + onde);
  ASSERT_TRUE(Linha(nota, false)) << "Distribuição financeira: a nota não está na lista";
  // A search answered with its first row.
  auto primeira = [](int& oferecidos) {
    // The count goes out through the reference before the form closes. With no rows the search is
    // cancelled, so the test fails on its own message and not on an empty choice. The dynamic_cast
    // to a reference throws if the form isn't a TPesquisaSql.
    ModalScript::push("F_PesquisaGlobal2", [&oferecidos](TForm& form) {
      oferecidos = dynamic_cast<TPesquisaSql&>(form).Query->RecordCount();
      return oferecidos ? mrOk : mrCancel;
    });
  };
  bool editor = false;
  // Starts at -1, a value that no total has, so an editor that never proposed anything can't pass
  // the comparison.
  double proposto = -1;
  int empenhos = 0, objetos = 0;
  ModalScript::push("F_NotasEntradaDetalhe", [&](TForm& form) {
    auto& h = static_cast<TF_NotasEntradaDetalhe&>(form);
    h.PageControl1->SetActivePage(h.TabSheet9);
    ModalScript::push("F_NotasEntradaDetalheCusto", [&](TForm& cf) {
      editor = true;
      auto& c = static_cast<TF_NotasEntradaDetalheCusto&>(cf);
      // The script shows the form itself before it reads the field, so that what the form does on
      // being shown has happened by then.
      ui::testing::showForm(c);
      proposto = c.MainTable->FieldByName("VALOR")->AsFloat();
      // The search's script has to be in place before the button is clicked, and the two searches
      // open the same form, so they are pushed one at a time.
      primeira(empenhos);
      ui::testing::click(*c.b_empenho);
      // The cost object's search runs if the chosen commitment leaves its button enabled. objetos
      // isn't checked at the end for this reason: 0 is a valid outcome.
      if (c.b_ObjetoCusto->Enabled()) {
        primeira(objetos);
        ui::testing::click(*c.b_ObjetoCusto);
      }
      ui::testing::click(*c.B_Grava);
      // An edit that "Grava" refused is dropped so that the form can close; the failure then shows
      // in the comparison with the stored rows.
      if (c.MainTable->State() != dsBrowse) c.MainTable->Cancel();
      return mrOk;
    });
    ui::testing::click(*h.b_AdicionaCusto);
    return mrCancel;
  });
  ui::testing::click(*Browse().B_Altera);
  // ASSERT here, as the values below have no meaning if the editor didn't open: proposto would
  // still be -1 and empenhos 0.
  ASSERT_TRUE(editor) << "Distribuição financeira: o editor não abriu";
  EXPECT_GT(empenhos, 0) << "Distribuição financeira: nenhum empenho na pesquisa";
  EXPECT_DOUBLE_EQ(proposto, total);
  // From 0/0 the text must go to 1/ and the invoice's total: one row, holding the whole value
  // proposed.
  EXPECT_EQ(Texto(linhas), "1/" + totalTexto) << "Distribuição financeira: a linha não foi gravada";
}

// The header's "Impostos" tab of purchase 10037: "Modifica" on its first summary line, the
// observation typed, "Grava" stores it; the "Rateio de Frete" tab of the freight invoice 10333:
// "Modifica" on its first link, the purchase 10111 of its supplier typed, "Grava" links it.
TEST_F(DemoRoadsTest, HeaderTaxLineAndFreightLink) {
  const int compra = Nota(2, 10037), frete = Nota(1, 10333), outra = Nota(1, 10111);
  ASSERT_TRUE(compra > 0 && frete > 0 && outra > 0) << "Impostos e frete: as notas 10037, 10333 e 10111 não estão na demonstração";
  // Kept as text because it is used both ways: joined into the final query and, through stoi, as
  // the value to locate. The check for empty comes before stoi, which throws on an empty string.
  const std::string linha = Texto("select min(sequencial_tributacao_entrada) from tavro_mat.tributacao_entrada where "
                                  "sequencial_nota_entrada = " + std::to_string(compra));
  ASSERT_FALSE(linha.empty()) << "Impostos: a nota 10037 não tem resumo de impostos";
  // The query and not its result is kept, since it is run on its own to find the link and set in
  // parentheses as a subquery at the end. That works while the freight invoice's lowest link keeps
  // its key.
  const std::string vinculo = "select min(sequencial_frete_nota_entrada) from tavro_mat.frete_nota_entrada where "
                              "sequencial_nota_frete = " + std::to_string(frete);
  ASSERT_FALSE(Texto(vinculo).empty()) << "Frete: a nota 10333 não tem notas ligadas";
  // The step is a void function, so ASSERT may be used in it. A failed ASSERT leaves just that
  // step: the form's script goes on and the test is marked as failed.
  const struct {
    const char* estrada;
    int nota;
    std::function<void(TF_NotasEntradaDetalhe&)> passo;
  } estradas[] = {
      {"Impostos: observação da linha do resumo", compra,
       [&](TF_NotasEntradaDetalhe& d) {
         d.PageControl1->SetActivePage(d.TabSheet3);
         ModalScript::push("F_NotasEntradaDetalheTributacao", [&](TForm& form) {
           auto& t = static_cast<TF_NotasEntradaDetalheTributacao&>(form);
           ui::testing::typeInto(*t.DBEdit9, QStringLiteral("Conferido pelo fiscal"));
           ui::testing::click(*t.B_Grava);
           return mrOk;
         });
         ASSERT_TRUE(d.Q_Grid_Tributacao->Locate("SEQUENCIAL_TRIBUTACAO_ENTRADA", std::stoi(linha)));
         ui::testing::click(*d.b_update_tributacao);
       }},
      {"Frete: a compra ligada ao frete", frete,
       [&](TF_NotasEntradaDetalhe& d) {
         d.PageControl1->SetActivePage(d.TabSheet5);
         ModalScript::push("F_NotasEntradaFrete", [&](TForm& form) {
           auto& f = static_cast<TF_NotasEntradaFrete&>(form);
           ui::testing::showForm(f);
           // The focus goes to the supplier first and then to the number, so the supplier field is
           // left, and its exit handling done, before the number is set. The invoice number is
           // looked up within its supplier, so the order matters.
           f.DBEdit1->SetFocus();
           // The supplier's code comes from the purchase itself, so the pair typed, supplier and
           // 10111, belongs to the invoice whose key is expected in the link.
           f.DBEdit1->SetText(QString::fromStdString(Texto(
               "select codigo_fornecedor from tavro_mat.nota_entrada where sequencial_nota_entrada = " + std::to_string(outra))));
           f.DBEdit2->SetFocus();
           f.DBEdit2->SetText(QStringLiteral("10111"));
           ui::testing::click(*f.B_Grava);
           return mrOk;
         });
         ASSERT_TRUE(d.Q_Frete_Nota->Locate("SEQUENCIAL_FRETE_NOTA_ENTRADA", std::stoi(Texto(vinculo))));
         ui::testing::click(*d.b_modifica_frete);
       }},
  };
  for (const auto& e : estradas) {
    SCOPED_TRACE(e.estrada);
    ASSERT_TRUE(Linha(e.nota, false)) << e.estrada << ": a nota não está na lista";
    bool aberto = false;
    ModalScript::push("F_NotasEntradaDetalhe", [&](TForm& form) {
      aberto = true;
      e.passo(static_cast<TF_NotasEntradaDetalhe&>(form));
      // The header closes with mrCancel: the tax line and the link were saved by their own forms,
      // and the checks after the loop read them from the tables.
      return mrCancel;
    });
    ui::testing::click(*Browse().B_Altera);
    ASSERT_TRUE(aberto) << e.estrada << ": o cabeçalho não abriu";
  }
  EXPECT_EQ(Texto("select observacoes from tavro_mat.tributacao_entrada where sequencial_tributacao_entrada = " + linha),
            "Conferido pelo fiscal");
  // The link must now hold the key of purchase 10111 and not the number typed, which shows that
  // the form resolved supplier and number to an invoice.
  EXPECT_EQ(Texto("select sequencial_nota_entrada from tavro_mat.frete_nota_entrada where sequencial_frete_nota_entrada = (" +
                  vinculo + ")"),
            std::to_string(outra));
}

// The browse's "Histórico" on the invoice the demo changed, "Eventos" on the company's entry NF-e
// with "&Localizar": the history lists its change, the event the server answers is stored.
TEST_F(DemoRoadsTest, BrowseHistoryAndEventsOfTheDemoInvoices) {
  // The invoice is found from the history table, so it is one that has a change to show; a fixed
  // number would tie the test to the demo's order.
  const int historico = int(Scalar("select min(sequencial_nota_entrada) from tavro_mat.historico_alteracao_nf_entrada").asInt());
  ASSERT_GT(historico, 0) << "Histórico: a demonstração não tem alteração de nota";
  ASSERT_TRUE(Linha(historico, false)) << "Histórico: a nota não está na lista";
  // Starts at -1 to keep a form that didn't open apart from one that opened with no rows; both
  // fail the check.
  int linhas = -1;
  ModalScript::push("F_HistoricoAlteracaoNFEntrada", [&](TForm& form) {
    linhas = static_cast<TF_HistoricoAlteracaoNFEntrada&>(form).Q_Historico->RecordCount();
    return mrOk;
  });
  ui::testing::click(*Browse().btnHistorico);
  EXPECT_GT(linhas, 0) << "Histórico: a alteração não aparece";

  // From the NF-e to the invoice in two steps: the lowest authorised id with origin FE in company
  // 1, then the highest invoice key that points to it, as several invoices may carry the same id.
  const int id = int(Scalar("select min(id_nota_fiscal) from tavro_nfe.nota_fiscal where origem = 'FE' and situacao = 'A' "
                            "and codigo_empresa = 1").asInt());
  const int nota = int(Scalar("select max(sequencial_nota_entrada) from tavro_mat.nota_entrada where id_nota_fiscal = " +
                              std::to_string(id)).asInt());
  ASSERT_TRUE(Linha(nota, false)) << "Eventos: a nota da NF-e de entrada não está na lista";
  // The fields of the answer are split by bars. The first, 7, is looked for in handle_edoc and the
  // fourth, 135260000000077, in protocolo, so the two values here and in the last check have to
  // change together.
  servidor.Responder("GET", "/ManagerAPIWeb/nfe/consulta",
                     {"7|2026-01-20 10:00:00|Carta de Correção|135260000000077|135|Evento registrado|<evento/>\r\n"});
  bool aberto = false;
  ModalScript::push("F_Consultar_Eventos_NFe", [&](TForm& form) {
    aberto = true;
    ui::testing::click(*static_cast<TF_Consultar_Eventos_NFe&>(form).B_Imprime);
    return mrOk;
  });
  ui::testing::click(*Browse().btnEventos);
  EXPECT_TRUE(aberto) << "Eventos: a consulta não abriu";
  // The protocol is read by the NF-e and the handle, so an event stored under another invoice or
  // with another handle gives an empty text and fails.
  EXPECT_EQ(Texto("select protocolo from tavro_nfe.nota_fiscal_eventos where id_nota_fiscal = " + std::to_string(id) +
                  " and handle_edoc = 7"),
            "135260000000077")
      << "Eventos: o evento não foi gravado";
}

// ---------------------------------------------------------------- the payable titles

// The payable titles' browse: every state ticked, the number searched, "&Altera" on the title and
// each tab of its detail shown, "Grava": the title stays as it was, no box on the way.
TEST_F(DemoRoadsTest, PayableTitleOpensEveryTabAndSaves) {
  const int titulo = int(Scalar("select min(sequencial_titulo_pagar) from tavro_fin.titulo_pagar where codigo_empresa = 1 "
                                "and situacao_aprovacao = 'P' and sequencial_nota_entrada is not null").asInt());
  ASSERT_GT(titulo, 0) << "Títulos a pagar: a demonstração não tem título a aprovar";
  const QString numero = QString::fromStdString(
      Texto("select numero_titulo from tavro_fin.titulo_pagar where sequencial_titulo_pagar = " + std::to_string(titulo)));
  // Value and due date are joined into one text and compared again at the end. The date gets a
  // fixed format, so the session's date settings can't change the comparison.
  const std::string antes = Texto("select valor || ' ' || to_char(data_vencimento, 'dd/mm/yyyy') from tavro_fin.titulo_pagar "
                                  "where sequencial_titulo_pagar = " + std::to_string(titulo));
  F_Titulo_Pagar = new TF_Titulo_Pagar(Application);
  TF_Titulo_Pagar& f = *F_Titulo_Pagar;
  f.Show();
  // A click flips the box, so the ones already ticked are left alone: the pending title has to be
  // in the list whatever state the boxes start in.
  for (TCheckBox* c : {f.CheckBox1, f.CheckBox2, f.CheckBox3})
    if (!c->Checked()) ui::testing::click(*c);
  // The indexes are looked up by their captions, so the test doesn't depend on the order of the
  // items. The two boxes make up the search: the field, then how it is compared.
  f.ComboBox1->SetItemIndex(f.ComboBox1->Items()->IndexOf(QStringLiteral("Numero_Titulo")));
  f.ComboBox2->SetItemIndex(f.ComboBox2->Items()->IndexOf(QStringLiteral("Contendo")));
  ui::testing::typeInto(*f.Word_Search, numero);
  ui::testing::click(*f.B_Pesquisa);
  // The search is by containing text, so other titles may be listed too; Locate puts the cursor on
  // the right one, which is the one "Altera" opens.
  ASSERT_TRUE(f.Q_TituloPagar->Locate("SEQUENCIAL_TITULO_PAGAR", titulo)) << "Títulos a pagar: a pesquisa não achou o título";
  QStringList abas;
  ModalScript::push("F_Titulo_Pagar_Detalhe", [&](TForm&) {
    TF_Titulo_Pagar_Detalhe& d = *F_Titulo_Pagar_Detalhe;
    // Tabs hidden for this title are passed over, as the user couldn't open them. Their captions
    // are collected so that a failed count says which ones were shown.
    for (int i = 0; i < d.PageControl1->PageCount(); ++i) {
      TTabSheet* aba = d.PageControl1->Pages(i);
      if (!aba->TabVisible()) continue;
      d.PageControl1->SetActivePage(aba);
      // Lets the events queued by the change of tab run, so that a tab that does its work on being
      // shown has done it before the next one is opened.
      QCoreApplication::processEvents();
      abas << aba->Caption();
    }
    ui::testing::click(*d.B_Grava);
    EXPECT_EQ(f.Q_TituloPagar->State(), dsBrowse) << "Títulos a pagar: o título não gravou";
    return mrOk;
  });
  ui::testing::click(*f.B_Altera);
  // More than three means at least four visible tabs; this guards against a loop that went through
  // nothing and still let the test pass.
  EXPECT_GT(abas.size(), 3) << abas.join(", ").toStdString();
  EXPECT_EQ(Texto("select valor || ' ' || to_char(data_vencimento, 'dd/mm/yyyy') from tavro_fin.titulo_pagar "
                  "where sequencial_titulo_pagar = " + std::to_string(titulo)),
            antes);
}

// The payable titles' "Recibo" on R-9102, paid two ways, found by its number: the installation's
// layout asks for the payment date, typed as the user does, and the receipt names the title's
// payments.
TEST_F(DemoRoadsTest, PayableTitlesReceiptOfAPaidTitle) {
  const int titulo =
      int(Scalar("select min(sequencial_titulo_pagar) from tavro_fin.titulo_pagar where numero_titulo = 'R-9102'").asInt());
  ASSERT_GT(titulo, 0) << "Recibo: a demonstração não tem o título R-9102";
  // max takes the last of the title's payments, so the date typed is one on which a payment
  // exists. With no payment the text is empty and the check below stops the test.
  const QString dia = QString::fromStdString(Texto(
      "select to_char(max(data_pagamento), 'dd/mm/yyyy') from tavro_fin.pagamento_titulo where sequencial_titulo_pagar = " +
      std::to_string(titulo)));
  ASSERT_FALSE(dia.isEmpty()) << "Recibo: o título R-9102 não tem pagamento";
  F_Titulo_Pagar = new TF_Titulo_Pagar(Application);
  TF_Titulo_Pagar& f = *F_Titulo_Pagar;
  f.Show();
  for (TCheckBox* c : {f.CheckBox1, f.CheckBox2, f.CheckBox3})
    if (!c->Checked()) ui::testing::click(*c);
  f.ComboBox1->SetItemIndex(f.ComboBox1->Items()->IndexOf(QStringLiteral("Numero_Titulo")));
  f.ComboBox2->SetItemIndex(f.ComboBox2->Items()->IndexOf(QStringLiteral("Contendo")));
  ui::testing::typeInto(*f.Word_Search, QStringLiteral("R-9102"));
  ui::testing::click(*f.B_Pesquisa);
  ASSERT_TRUE(f.Q_TituloPagar->Locate("SEQUENCIAL_TITULO_PAGAR", titulo)) << "Recibo: a pesquisa não achou o título";
  // The receipt is made from the selected rows of the grid, so being on the title isn't enough:
  // its row has to be selected as well.
  f.DBGrid1->SelectedRows()->SetCurrentRowSelected(true);
  bool perguntou = false;
  ModalScript::push("F_Titulo_Pagar_DataPagamento", [&](TForm&) {
    perguntou = true;
    TF_Titulo_Pagar_DataPagamento& d = *F_Titulo_Pagar_DataPagamento;
    ui::testing::typeInto(*d.data_pagamento, dia);
    ui::testing::click(*d.B_OK);
    // The script returns the result that the OK button gave the form. If the button refused the
    // date, the form wouldn't close as accepted, which a fixed mrOk would hide.
    return d.ModalResult();
  });
  // Declared outside the script because the viewer's document is copied into it: the checks run
  // after the preview has closed, when the viewer may no longer exist.
  rpt::Document recibo;
  ModalScript::push("F_Preview", [&](TForm& form) {
    auto& p = static_cast<TF_Preview&>(form);
    // Pages are rendered here by request, since the script acts before the form would do it on its
    // own; the document is then tested for null before the copy.
    p.ppViewer1->RenderPages();
    if (p.ppViewer1->Document()) recibo = *p.ppViewer1->Document();
    return mrOk;
  });
  ui::testing::click(*f.B_Recibo);
  EXPECT_TRUE(perguntou) << "Recibo: a data do pagamento não foi pedida";
  ASSERT_GT(recibo.PageCount(), 0) << "Recibo: a visualização não trouxe páginas";
  // The item is found by its name in the layout, on the first page. The test asks that it exists
  // and has text, so the wording of the payments stays free.
  const rpt::Item* formas = recibo.pages[0].Find(QStringLiteral("ppFormas2"));
  ASSERT_NE(formas, nullptr);
  EXPECT_FALSE(formas->text.isEmpty()) << "Recibo: o recibo não lista os pagamentos";
}

// ---------------------------------------------------------------- the managers

// e&Doc on the invoice of the company's entry NF-e, "Reenvia": the server mails the producer at
// his billing address.
TEST_F(DemoRoadsTest, EntryNFeMailsItsProducer) {
  const int id = int(Scalar("select min(id_nota_fiscal) from tavro_nfe.nota_fiscal where origem = 'FE' and situacao = 'A' "
                            "and codigo_empresa = 1").asInt());
  ASSERT_GT(id, 0) << "E-mail da NF-e de entrada: a demonstração não tem a NF-e";
  const int nota = int(Scalar("select max(sequencial_nota_entrada) from tavro_mat.nota_entrada where id_nota_fiscal = " +
                              std::to_string(id)).asInt());
  // The address is found by the same path as the invoice's recipient: the entity in
  // id_entidade_dest and its e-mail of type FA. The check for empty matters, because searching for
  // an empty address would match any message.
  const std::string endereco =
      Texto("select min(e.email) from tavro_ven.entidade_email e, tavro_nfe.nota_fiscal n where e.tipo_mail = 'FA' "
            "and e.id_entidade = n.id_entidade_dest and n.id_nota_fiscal = " + std::to_string(id));
  ASSERT_FALSE(endereco.empty()) << "E-mail da NF-e de entrada: o destinatário não tem endereço de faturamento";
  // Has to come before Linha, which would otherwise open the list for company 0 and then keep it
  // for the rest of the test.
  Browse(1);
  ASSERT_TRUE(Linha(nota, false)) << "E-mail da NF-e de entrada: a nota não está na lista";
  EDoc([&](TF_eDoc& f) {
    ui.expectBox("Deseja reenviar o email da nota Fiscal eletrônica?", mrYes);
    // The second question depends on a parameter that may be missing or off. It is expected just
    // when it is on, as a box queued and not asked would stay pending; the answer No keeps the
    // payment slips out of this road.
    TField* boleto = f.Q_Parametros->FindField("ENVIAR_EMAIL_BOLETO");
    if (boleto && boleto->AsString() == "1") ui.expectBox("Deseja reenviar o email dos boletos das nota Fiscal eletrônica?", mrNo);
    ui::testing::click(*f.btnReenvia);
  });
  std::vector<std::string> enviados;
  // The server's log holds the requests of the whole test, so it is filtered by method and path.
  // The body is percent-encoded: an address with %40 has to be decoded before it can be compared
  // with the one from the database.
  for (const auto& p : servidor.Pedidos())
    if (p.metodo == "POST" && p.caminho == "/ManagerAPIWeb/nfe/email")
      enviados.push_back(QUrl::fromPercentEncoding(QByteArray::fromStdString(p.corpo)).toStdString());
  // Exactly one: no request and a message sent twice are both failures. ASSERT also protects the
  // access to the first element below.
  ASSERT_EQ(enviados.size(), 1u) << "E-mail da NF-e de entrada: nenhum e-mail chegou ao servidor";
  EXPECT_NE(enviados[0].find("EmailDestinatario=" + endereco), std::string::npos) << enviados[0];
}

// The managers' pages on the demo's authorised documents, as the host opens them (the NF-e by
// its id, the CT-e and MDF-e pages on the IN list the host fills): "Atualiza status" shows the
// server's state, "Exporta" writes each document's XML as the server keeps it.
TEST_F(DemoRoadsTest, ManagersStatusAndXmlOfTheAuthorisedDocuments) {
  // The page decides four things in the loop: how the server is told of the document, which
  // dataset is ticked, whether a list is filled and which method opens the manager.
  enum Pagina { NFe, CTe, MDFe };
  const struct {
    const char* estrada;
    Pagina pagina;
    // The queries return the id in the first column and the key in the second, an order the loop
    // relies on when it reads them by position.
    const char* sql;  // the document's id and key
  } estradas[] = {
      {"NF-e 6101: status e XML", NFe,
       "select n.id_nota_fiscal, n.chave_acesso from tavro_nfe.nota_fiscal n, tavro_mat.nota_entrada e where "
       "e.id_nota_fiscal = n.id_nota_fiscal and e.codigo_empresa = 1 and e.nota_entrada = 6101 and n.situacao = 'A'"},
      {"CT-e 3312: status e XML", CTe,
       "select c.id_cte, v.chave_acesso_cte from tavro_fis.cte c, tavro_fis.v_cte v where v.id_cte = c.id_cte and "
       "c.numero_documento = 3312 and c.situacao = 'A'"},
      {"MDF-e 621: status e XML", MDFe,
       "select id_mdfe, chave_acesso from tavro_fis.mdfe where numero_mdfe = 621 and situacao_mdfe = 'A'"},
  };
  for (const auto& e : estradas) {
    SCOPED_TRACE(e.estrada);
    auto cur = db->query(e.sql);
    ASSERT_TRUE(cur->next()) << e.estrada << ": a demonstração não tem o documento autorizado";
    const int id = int(cur->value(0).asInt());
    const std::string chave = cur->value(1).asText();
    // An access key has 44 digits; a shorter or empty one would name a file and a server entry
    // that can't be right, so the road stops here.
    ASSERT_EQ(chave.size(), 44u) << e.estrada;
    // The fake server has to know the key before the manager opens, since both the status and the
    // XML to export come from it. The MDF-e has its own call; the third argument of the other one
    // tells the CT-e from the NF-e.
    if (e.pagina == MDFe) servidor.ConhecerMDFe(chave, "AUTORIZADA");
    else servidor.Conhecer(chave, "AUTORIZADA", e.pagina == CTe);
    // A new folder in each pass, so that the file found at the end was written by this road. It is
    // removed when the pass ends, after the file has been read.
    QTemporaryDir destino;
    bool aberto = false;
    QString sefaz, log;
    ModalScript::push("F_eDoc", [&](TForm& form) {
      auto& f = static_cast<TF_eDoc&>(form);
      aberto = true;
      // The button is enabled by the test before the click, so this road checks what it does and
      // not when the form allows it.
      f.btnAtualizaStatus->SetEnabled(true);
      ui::testing::click(*f.btnAtualizaStatus);
      sefaz = f.lblSefaz->Caption();
      // The NF-e page is opened with one id and needs no choice. The other two show lists, so
      // their rows are unticked and the one wanted is ticked again.
      if (e.pagina != NFe) {
        TQuery& q = e.pagina == CTe ? *f.Q_Cte : *f.Q_MDFe;
        ui::testing::click(*f.b_DesmarcarTodos);
        for (q.First(); !q.Eof(); q.Next())
          if (q.FieldByName(e.pagina == CTe ? "ID_CTE" : "ID_MDFE")->AsInteger() == id) {
            // The tick is a field of the row, so it takes an edit and a post to set it; without
            // the post the export wouldn't find the row marked.
            q.Edit();
            q.FieldByName("SEL")->SetAsInteger(1);
            q.Post();
          }
      }
      ui.expectBox("Deseja realmente Exportar o XML?", mrYes);
      // The third argument is the folder given as the answer to the folder choice, so the XML
      // lands in destino.
      ui.expectBox("Selecione a pasta de destino dos XML", mrOk, destino.path());
      ui::testing::click(*f.btnExporta);
      // The progress lines are copied while the form still exists; the message of a missing file
      // shows them, which tells why the export failed.
      for (int i = 0; i < f.RichProgresso->Lines()->Count(); ++i) log += f.RichProgresso->Lines()->Strings(i) + "\n";
      return mrOk;
    });
    IImplementsEdoc* g = CriarGerenciadorEdoc(0, 1);
    if (e.pagina == NFe) {
      g->gerenciarNFe(id);
    } else {
      // The manager reads its documents from clausula_in by the list's number, 15 for the CT-e and
      // 16 for the MDF-e; the two pages must not share one.
      const int lista = e.pagina == CTe ? 15 : 16;
      // Old rows of the list go first, so that it holds this one id and the manager's page shows
      // no other document. This has to be done before the manager is opened, because it reads the
      // list then.
      Exec("delete from tavro.clausula_in where chave = " + std::to_string(lista));
      Exec("insert into tavro.clausula_in (chave, numero) values (" + std::to_string(lista) + ", " + std::to_string(id) + ")");
      e.pagina == CTe ? g->gerenciarCTe() : g->gerenciarMDFe();
    }
    ASSERT_TRUE(aberto) << e.estrada << ": o gerenciador não abriu";
    // The text comes from the answer in kStatus, from NORMAL=0107|Serviço em operação: the part
    // after the bar is what the label has to show.
    EXPECT_EQ(sefaz, QStringLiteral("Serviço em operação")) << e.estrada << ": o status não foi lido";
    QFile xml(QDir(destino.path()).filePath(QString::fromStdString(chave) + ".xml"));
    ASSERT_TRUE(xml.open(QIODevice::ReadOnly)) << e.estrada << ": o XML não foi gravado\n" << log.toStdString();
    // The file is compared with the copy held by the server and not with the database, so an
    // export that took the XML from elsewhere would be noticed if the two differ.
    EXPECT_EQ(xml.readAll().toStdString(), servidor.Documentos().at(chave).xml) << e.estrada;
  }
}

// The romaneio page of the demo romaneio, "Comprovantes" on its authorised NF-e: each receipt
// lists the NF-e's items and names one customer, the NF-e's own.
TEST_F(DemoRoadsTest, DeliveryReceiptsOfTheDemoRomaneio) {
  // Filled in the order of the id, which the checks below rely on: the receipt on page i is
  // compared with ids[i].
  std::vector<int> ids;
  for (const std::string& s : [&] {
         std::vector<std::string> r;
         auto cur = db->query("select id_nota_fiscal from tavro_nfe.nota_fiscal where sequencial_romaneio = 1 and "
                              "situacao = 'A' order by id_nota_fiscal");
         while (cur->next()) r.push_back(cur->value(0).asText());
         return r;
       }())
    ids.push_back(std::stoi(s));
  ASSERT_FALSE(ids.empty()) << "Comprovante de entrega: o romaneio não tem NF-e autorizada";
  // The romaneio page takes its romaneios from list 14, and the list is emptied first so that it
  // holds romaneio 1 alone.
  Exec("delete from tavro.clausula_in where chave = 14");
  Exec("insert into tavro.clausula_in (chave, numero) values (14, 1)");
  ModalScript::push("F_eDoc", [&](TForm& form) {
    auto& f = static_cast<TF_eDoc&>(form);
    // The marks are set on all rows of the page, to 1 for the authorised NF-e found above and to 0
    // for the rest, so the outcome doesn't depend on what was ticked when the page opened.
    for (f.Q_Romaneio->First(); !f.Q_Romaneio->Eof(); f.Q_Romaneio->Next()) {
      const int id = f.Q_Romaneio->FieldByName("ID_NOTA_FISCAL")->AsInteger();
      f.Q_Romaneio->Edit();
      f.Q_Romaneio->FieldByName("SEL")->SetAsInteger(std::find(ids.begin(), ids.end(), id) != ids.end() ? 1 : 0);
      f.Q_Romaneio->Post();
    }
    // Both options are set and not left at their defaults: the delivery receipt on and the list of
    // stubs off, so that a single document is printed and the count of one holds.
    ModalScript::push("F_eDoc_Impressao_Comprovantes", [](TForm& escolha) {
      auto& d = static_cast<TF_eDoc_Impressao_Comprovantes&>(escolha);
      d.cbxComprovanteEntrega->SetChecked(true);
      d.cbxRelacaoCanhotos->SetChecked(false);
      ui::testing::click(*d.B_Imprime);
      return d.ModalResult();
    });
    ui::testing::click(*f.btnComprovante);
    return mrOk;
  });
  CriarGerenciadorEdoc(0, 1)->gerenciarRomaneio();
  // One document for the whole choice, caught by the print sink that SetUp installed. ASSERT keeps
  // the access to front() from running on an empty vector.
  ASSERT_EQ(impressos.size(), 1u) << "Comprovante de entrega: nada foi impresso";
  const rpt::Document& doc = impressos.front();
  // One page for each NF-e: three authorised notes have to give three pages. The equal sizes also
  // make pages[i] valid in the loop that follows.
  ASSERT_EQ(doc.pages.size(), ids.size()) << "Comprovante de entrega: um recibo por NF-e";
  for (size_t i = 0; i < ids.size(); ++i) {
    const std::string id = std::to_string(ids[i]);
    SCOPED_TRACE("NF-e " + id);
    const int itens = int(Scalar("select count(*) from tavro_nfe.item_nota where id_nota_fiscal = " + id).asInt());
    ASSERT_GT(itens, 0) << "Comprovante de entrega: a NF-e não tem itens";
    QStringList produtos, textos;
    // Each item line prints a field named ppDB_PRODUTO, so counting that name gives the number of
    // products on the page. The texts of the page are gathered as well, to look for the customer
    // among them.
    for (const rpt::Item& item : doc.pages[i].items) {
      if (item.name == "ppDB_PRODUTO") produtos << item.text;
      textos << item.text;
    }
    EXPECT_EQ(produtos.size(), itens);
    const QString cliente = QString::fromStdString(Texto("select nome_dest from tavro_nfe.nota_fiscal where id_nota_fiscal = " + id));
    const QString entidade = QString::fromStdString(
        Texto("select e.nome from tavro_ven.entidade e, tavro_nfe.nota_fiscal n where e.id_entidade = n.id_entidade_dest "
              "and n.id_nota_fiscal = " + id));
    // The customer is stored twice, as nome_dest in the note and as the name of the entity. The
    // receipt could take it from either, so the two have to agree before the page is searched for
    // the name.
    EXPECT_EQ(cliente, entidade) << "Comprovante de entrega: o recibo traz dois clientes";
    EXPECT_TRUE(textos.join('\n').contains(entidade)) << textos.join('\n').toStdString();
  }
}

// ---------------------------------------------------------------- the printing entries

// The host's "--romaneio-carregamento" and "--canhotos" on the demo's day, typed as the period:
// the loading report of the first romaneio listed and the drivers' stubs preview their pages.
TEST_F(DemoRoadsTest, PrintingEntriesPreviewTheDemosDay) {
  // abre opens the form, forma reads its global pointer and prepara types the period. forma is a
  // function and not a pointer, because the global has no form to give until abre has run.
  const struct {
    const char* estrada;
    std::function<void()> abre;
    std::function<TForm*()> forma;
    std::function<void(TForm&)> prepara;
  } estradas[] = {
      {"Romaneio de carregamento", [] { Ex_F_Rel_Expedicao(nullptr, false); }, [] { return (TForm*)F_Rel_Expedicao; },
       [](TForm& form) {
         auto& f = static_cast<TF_Rel_Expedicao&>(form);
         f.AdrockDateTimeEdit1->SetText("15/01/2026");
         f.AdrockDateTimeEdit2->SetText("15/01/2026");
         if (!f.CheckBox1->Checked()) ui::testing::click(*f.CheckBox1);
         if (!f.CheckBox2->Checked()) ui::testing::click(*f.CheckBox2);
         ui::testing::click(*f.b_executa);
         // This ASSERT returns from prepara and not from the test, so the loop still goes on to
         // the preview; the test is marked as failed all the same.
         ASSERT_FALSE(f.Q_Romaneio->IsEmpty()) << "Romaneio de carregamento: nenhum romaneio no dia da demonstração";
         f.Q_Romaneio->First();
         // The report is made for the selected rows, so the first romaneio is made current and
         // then selected in the grid.
         f.DBGrid1->SelectedRows()->SetCurrentRowSelected(true);
       }},
      {"Relação de canhotos", [] { Ex_F_RRelacaoCanhotoMotorista(nullptr, false); },
       [] { return (TForm*)F_RRelacaoCanhotoMotorista; },
       [](TForm& form) {
         auto& f = static_cast<TF_RRelacaoCanhotoMotorista&>(form);
         f.edtDataInicial->SetText("15/01/2026");
         f.edtDataFinal->SetText("15/01/2026");
       }},
  };
  for (const auto& e : estradas) {
    SCOPED_TRACE(e.estrada);
    e.abre();
    TForm* f = e.forma();
    ASSERT_NE(f, nullptr) << e.estrada << ": a entrada não abriu";
    e.prepara(*f);
    size_t paginas = 0;
    ModalScript::push("F_Preview", [&](TForm& p) {
      if (const rpt::Document* d = static_cast<TF_Preview&>(p).ppViewer1->Document()) paginas = d->pages.size();
      return mrOk;
    });
    // The two forms have no common type for this button, so it is found by its component name. A
    // missing one gives null, which the ASSERT catches before the click.
    TControl* visualiza = f->FindComponent("B_Visualiza") ? dynamic_cast<TControl*>(f->FindComponent("B_Visualiza")) : nullptr;
    ASSERT_NE(visualiza, nullptr);
    ui::testing::click(*visualiza);
    EXPECT_GT(paginas, 0u) << e.estrada << ": a visualização não trouxe páginas";
    // The form is freed in each pass, while the globals that pointed to the two forms are cleared
    // after the loop; between the two they must not be used.
    delete f;
  }
  F_Rel_Expedicao = nullptr;
  F_RRelacaoCanhotoMotorista = nullptr;
}

// "Carta de Correção" on the authorised NF-e 6102, "Novo", the text typed, "Grava": the server
// registers the event, the letter is stored with its protocol and the browse counts it.
TEST_F(DemoRoadsTest, CorrectionLetterOfAnAuthorisedNFe) {
  const int nota = Nota(1, 6102);
  const std::string id = Texto("select id_nota_fiscal from tavro_mat.nota_entrada where sequencial_nota_entrada = " +
                               std::to_string(nota));
  const std::string chave = Texto("select chave_acesso from tavro_nfe.nota_fiscal where id_nota_fiscal = " + id);
  // An invoice that isn't found leaves the key empty, which fails the length check here, before
  // the key goes into the server's answer.
  ASSERT_EQ(chave.size(), 44u) << "Carta de correção: a NF-e 6102 não está na demonstração";
  // The server's answers: the NF-e authorised, the event registered, the mails taken.
  servidor.Responder("GET", "/ManagerAPIWeb/nfe/consulta",
                     {"150270000000123|" + chave + "|Autorizado o uso da NF-e|AUTORIZADA|1|fiscal@x.com||"});
  // The answer to the sending carries the protocol as its second field, 135270000000999, which has
  // to turn up in the stored letter at the end.
  servidor.Responder("POST", "/ManagerAPIWeb/nfe/envia", {"AUTORIZADA|135270000000999|Evento registrado e vinculado a NF-e|135"});
  servidor.Responder("POST", "/ManagerAPIWeb/nfe/email", {"OK"});
  // The company's own list: company 1 sends through the document server.
  TF_NotasEntrada& b = Browse(1);
  ASSERT_TRUE(Linha(nota, false)) << "Carta de correção: a nota 6102 não está na lista";
  bool lista = false;
  // The text has to match the box to the letter, with the space at its end. The box is queued
  // before the forms are opened, as it appears during the "Grava" in the innermost one.
  ui.expectBox(QString::fromUtf8("Carta de Correção enviada com sucesso! "), mrOk);
  ModalScript::push("F_CartaCorrecaoEletronica", [&](TForm& f) {
    lista = true;
    auto& l = static_cast<TF_CartaCorrecaoEletronica&>(f);
    ModalScript::push("F_CartaCorrecaoEletronicaDetalhe", [&](TForm& df) {
      auto& d = static_cast<TF_CartaCorrecaoEletronicaDetalhe&>(df);
      ui::testing::typeInto(*d.cxMemoTextoCorrecao, QStringLiteral("Onde se le caixa, leia-se cacamba"));
      ui::testing::click(*d.B_Grava);
      // The letter has been sent and stored by "Grava", so the detail closes with mrCancel and
      // saves nothing more.
      return mrCancel;
    });
    ui::testing::click(*l.B_Novo);
    return mrOk;
  });
  ui::testing::click(*b.btnCartaCorrecao);
  ASSERT_TRUE(lista) << "Carta de correção: a lista das cartas não abriu";
  // An expected box that never appeared stays in the pending list, so an empty list shows that the
  // success message was given.
  EXPECT_TRUE(ui.script().pending().empty()) << "Carta de correção: a carta não foi enviada";
  // Count and protocol are compared in one text: 1/135270000000999 means a single letter, holding
  // the number that the server answered.
  EXPECT_EQ(Texto("select count(*) || '/' || max(numero_protocolo) from tavro_nfe.nota_fiscal_cce where id_nota_fiscal = " + id),
            "1/135270000000999");
  // Read from the browse's own dataset and not by a query, so it also checks that the list was
  // refreshed after the letter was stored.
  EXPECT_EQ(b.Q_Nota_Entrada->FieldByName("CCE")->AsInteger(), 1);
}

// The host's "--documentos": model 9803 typed and left, the romaneios of company 1 chosen through
// the list's search, "Visualiza" previews their relation; "--layouts-nota": the demo's first
// layout opened ("Altera", "A&brir Arquivo") shows its bands and fields in the designer.
TEST_F(DemoRoadsTest, DocumentsAndInvoiceLayoutsOfTheHost) {
  {
    SCOPED_TRACE("Impressão de documentos: Relação de Romaneios");
    Ex_F_ImprimeDocumento(nullptr, false);
    ASSERT_NE(F_ImprimeDocumento, nullptr) << "Impressão de documentos: a entrada não abriu";
    TF_ImprimeDocumento& f = *F_ImprimeDocumento;
    // The focus is put in the field and the Tab key takes it out, because the model is looked up
    // when the field is left: the caption and the parameter controls exist only after that.
    f.edtDocumento->SetFocus();
    ui::testing::typeInto(*f.edtDocumento, QStringLiteral("9803"));
    ui::testing::pressKey(*f.edtDocumento, Qt::Key_Tab);
    EXPECT_EQ(f.lblDocumento->Caption(), QStringLiteral("Relação de Romaneios"));
    // The controls are made for the model's parameters, so they aren't members of the form: they
    // are found by the parameter's name, the search button with psq in front of it.
    auto* lista = dynamic_cast<TMemo*>(f.ControleParametro(QStringLiteral("ROMANEIOS")));
    auto* busca = dynamic_cast<TSpeedButton*>(f.gbParametros->FindComponent(QStringLiteral("psqROMANEIOS")));
    ASSERT_TRUE(lista && busca) << "Impressão de documentos: o modelo 9803 não pede os romaneios";
    // F3 in the date: the earliest day the search offers.
    auto* data = f.ControleParametro(QStringLiteral("DATA_INICIAL"));
    ASSERT_NE(data, nullptr);
    QString dia;
    // The rows aren't taken to be sorted, so the whole list is read for the earliest day. An early
    // day leaves the romaneios after it within the period.
    ModalScript::push("F_PesquisaGlobal5", [&](TForm& form) {
      TQuery& q = *static_cast<TF_PesquisaGlobal5&>(form).Query;
      QString primeiro;
      for (q.First(); !q.Eof(); q.Next()) {
        const QString d = q.Fields().Fields(0)->AsString();
        // Compared as dates, since the text starts with the day: as text 02/02/2026 comes before
        // 15/01/2026, though it is the later one.
        if (primeiro.isEmpty() || QDate::fromString(d, "dd/MM/yyyy") < QDate::fromString(primeiro, "dd/MM/yyyy")) primeiro = d;
      }
      if (primeiro.isEmpty()) return mrCancel;
      // The search gives back its current row, and the loop has left the cursor at the end, so the
      // row of the day found is made current before mrOk.
      q.Locate(q.Fields().Fields(0)->FieldName(), Variant(primeiro));
      dia = primeiro;
      return mrOk;
    });
    ui::testing::pressKey(*data, Qt::Key_F3);
    ASSERT_FALSE(dia.isEmpty()) << "Impressão de documentos: nenhuma data de romaneio na pesquisa";
    int oferecidos = 0;
    // The same search form is used again, this time for the romaneios: it is accepted at the row
    // where it opened, or cancelled if it has none.
    ModalScript::push("F_PesquisaGlobal5", [&](TForm& form) {
      oferecidos = static_cast<TF_PesquisaGlobal5&>(form).Query->RecordCount();
      return oferecidos ? mrOk : mrCancel;
    });
    busca->Click();
    ASSERT_GT(oferecidos, 0) << "Impressão de documentos: nenhum romaneio da empresa 1 na pesquisa";
    // One choice must have added one line to the list; the comparison with the preview below uses
    // this line.
    ASSERT_EQ(lista->Lines()->Count(), 1);
    size_t paginas = 0;
    QStringList romaneios;
    ModalScript::push("F_Preview", [&](TForm& p) {
      if (const rpt::Document* d = static_cast<TF_Preview&>(p).ppViewer1->Document()) {
        paginas = d->pages.size();
        // The texts are collected from all pages by the start of the field's name, so copies of
        // the field with a suffix in their names are found too.
        for (const rpt::Page& pg : d->pages)
          for (const rpt::Item& it : pg.items)
            if (it.name.startsWith(QStringLiteral("SequencialRomaneio"))) romaneios << it.text;
      }
      return mrOk;
    });
    ui::testing::click(*f.B_Visualiza);
    EXPECT_GT(paginas, 0u) << "Impressão de documentos: a visualização não trouxe páginas";
    // The two lists must be the same in content and order: the report shows the romaneio chosen
    // and no other.
    EXPECT_EQ(romaneios, lista->Lines()->ToQStringList());
    // The form is freed and its global cleared before the second block, which opens another entry
    // of the host.
    delete F_ImprimeDocumento;
    F_ImprimeDocumento = nullptr;
  }
  {
    SCOPED_TRACE("Layouts de nota fiscal: o primeiro no designer");
    Ex_F_LayoutNotaFiscal(nullptr, false);
    ASSERT_NE(F_LayoutNotaFiscal, nullptr) << "Layouts de nota fiscal: a entrada não abriu";
    TF_LayoutNotaFiscal& f = *F_LayoutNotaFiscal;
    ASSERT_FALSE(f.MainTable->IsEmpty()) << "Layouts de nota fiscal: a demonstração não tem layouts";
    f.MainTable->First();
    int bandas = 0;
    bool numero = false;
    ModalScript::push("F_LayoutNotaFiscalDetalhe", [&](TForm& form) {
      // The designer is opened by a button of the detail form, so its script is pushed from within
      // the detail's script, before that button is clicked.
      ModalScript::push("ppDesigner1", [&](TForm& dform) {
        auto& des = static_cast<TppDesigner&>(dform);
        // Both values are taken while the designer is open, since its report can't be counted on
        // after it closes. They start at 0 and false, so a designer that didn't open fails the
        // checks.
        bandas = des.Report()->Design().BandCount();
        numero = des.Report()->Design().FindElement(QStringLiteral("Numero")) != nullptr;
        return mrOk;
      });
      static_cast<TF_LayoutNotaFiscalDetalhe&>(form).btnAbrirArquivo->Click();
      return mrOk;
    });
    ui::testing::click(*f.B_Altera);
    EXPECT_EQ(bandas, 2) << "Layouts de nota fiscal: o designer não mostrou o layout";
    EXPECT_TRUE(numero);
    delete F_LayoutNotaFiscal;
    F_LayoutNotaFiscal = nullptr;
  }
}

// ---------------------------------------------------------------- the components company

// The components company (2) against the fake authority: only where its certificate and the
// components' configuration are is the test's own.
class DemoRoadsComponentesTest : public entrytest::ModuleTest {
protected:
  // The order matters: the company is set, its CNPJ is read to make the certificate, the authority
  // starts from that certificate, and the paths and the configuration are written before Sync and
  // before a form is opened.
  void SetUp() override {
    ModuleTest::SetUp();
    FillDemo();
    Exec("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    Exec("BEGIN TAVRO.PKG_TAVRO.SET_EMPRESA(2); END;");
    // so_numero strips the punctuation, so the certificate is made for the digits alone, and for
    // the company of the demo and not for an invented one.
    const QString cnpj = QString::fromStdString(
        Scalar("select tavro.so_numero(cgc) from tavro_fis.empresa where codigo_empresa = 2").asText());
    pki = fakesefaz::GerarPki(certificados.path(), cnpj, QStringLiteral("demo-A1#2"));
    sefaz = std::make_unique<fakesefaz::Autoridade>(pki);
    // Path and password go in as bind values, so a quote or other special character in them can't
    // break the statement.
    sqlengine::Binds b;
    b.set("C", sqlengine::Value::text(pki.a1.toStdString()));
    b.set("S", sqlengine::Value::text(pki.senha.toStdString()));
    Exec("update tavro_nfe.parametros set caminho_certificado = :C, senha_certificado = :S where codigo_empresa = 2", b);
    const QString ini = sefaz->Configuracao(QDir(pasta.path()).filePath("envio"), QDir(pasta.path()).filePath("xml"), QString());
    // The three kinds of document get the same configuration, since the authority is the same for
    // them; just the file names differ.
    for (const char* nome : {"nfeConfig.ini", "cteConfig.ini", "mdfeConfig.ini"}) {
      QFile f(QDir(pasta.path()).filePath(nome));
      f.open(QIODevice::WriteOnly | QIODevice::Truncate);
      f.write(ini.toUtf8());
    }
    // Sets a folder that holds for the whole process, so TearDown has to clear it: this one is
    // deleted with the fixture.
    DefinirPastaConfiguracaoComponentes(pasta.path());
    Sync();
    ui::SetBoxService(&ui.script());
  }
  // The forms go before the authority they talk to. The events queued by their release are run in
  // between, so that no form is left waiting when the authority is destroyed.
  void TearDown() override {
    if (F_NotasEntrada) F_NotasEntrada->Free();  // its destroy handler frees the header too
    F_NotasEntrada = nullptr;
    if (F_eDoc_Nativo) F_eDoc_Nativo->Free();
    QCoreApplication::processEvents();
    DefinirPastaConfiguracaoComponentes(QString());
    sefaz.reset();
    ModuleTest::TearDown();
  }

  // The certificate and the configuration live in folders of their own, which have to last as long
  // as the authority and the forms that read from them.
  QTemporaryDir certificados, pasta;
  // Holds the sink that was in place, for the test that prints; SetUp of this fixture doesn't
  // install a recorder.
  rpt::PrintSink sink;
  std::vector<rpt::Document> impressos;
  fakesefaz::Pki pki;
  std::unique_ptr<fakesefaz::Autoridade> sefaz;
  ui::testing::ScriptedUi ui;
};

// e&Doc on the components company's authorised NF-e, the mode box on EPEC: the switch is
// announced and the company's contingency motives are offered, one of them taken.
TEST_F(DemoRoadsComponentesTest, EpecOffersTheCompanysContingencyMotives) {
  const int nota = int(Scalar("select min(sequencial_nota_entrada) from tavro_mat.nota_entrada where codigo_empresa = 2 "
                              "and nota_entrada = 6103").asInt());
  ASSERT_GT(nota, 0) << "Contingência EPEC da empresa 2: a nota 6103 não está na demonstração";
  // Opened by hand, with the same steps as the other fixture's Browse: the company and the period
  // have to be set before the list is executed.
  F_NotasEntrada = new TF_NotasEntrada(Application);
  TF_NotasEntrada& b = *F_NotasEntrada;
  b.Show();
  b.Combo_Empresa->SetKeyValue(2);
  b.AdrockDateTimeEdit1->SetText("01/01/2026");
  b.AdrockDateTimeEdit2->SetText("31/01/2026");
  b.b_executa->Click();
  ASSERT_TRUE(b.qryGrid->Locate("SEQUENCIAL_NOTA_ENTRADA", nota)) << "Contingência EPEC da empresa 2: a nota não está na lista";
  bool aberto = false;
  QStringList motivos;
  QString escolhido;
  ModalScript::push("F_eDoc_Nativo", [&](TForm& form) {
    aberto = true;
    auto& f = static_cast<TF_eDoc_Nativo&>(form);
    // Two boxes in the order in which they appear: the question about the change, then the notice
    // that asks for the motive. Both are queued before the mode is changed.
    ui.expectBox("Deseja realmente mudar o Modo de Transmissão?", mrYes);
    ui.expectBox("Modo de Emissão alterado com sucesso para Contingência EPEC\r\nInforme o Motivo da Contingência.", mrOk);
    // The Qt widget under the control is needed, because the change is made with its signal and
    // not through the control's own methods.
    auto* c = qobject_cast<QComboBox*>(f.comboModo->Widget());
    const int i = f.comboModo->Items()->IndexOf(QStringLiteral("EPEC"));
    EXPECT_GE(i, 0) << "Contingência EPEC da empresa 2: o modo EPEC não é oferecido";
    if (i >= 0) {
      c->setCurrentIndex(i);
      // setCurrentIndex doesn't emit activated, which Qt keeps for a choice made by the user, so
      // the signal is sent by hand to start what the form does on a choice.
      emit c->activated(i);
    }
    EXPECT_TRUE(f.GroupBoxMotivoContingencia->Visible());
    // The motives are copied out for the check after the form closes, and the first is taken if
    // there is one; motivoContingencia then tells what the form would use.
    motivos = f.ComboBoxMotivoContingencia->Items()->ToQStringList();
    if (!motivos.isEmpty()) f.ComboBoxMotivoContingencia->SetItemIndex(0);
    escolhido = f.motivoContingencia();
    return mrOk;
  });
  ui::testing::click(*b.BtneDoc);
  QCoreApplication::processEvents();
  ASSERT_TRUE(aberto) << "Contingência EPEC da empresa 2: o gerenciador não abriu";
  // The order counts as well: the choice made was index 0, and the text expected below is the
  // first of these two.
  EXPECT_EQ(motivos, (QStringList{"Falha de comunicação com a SEFAZ", "Serviço da SEFAZ paralisado"}))
      << "Contingência EPEC da empresa 2: a empresa não tem motivos de contingência";
  EXPECT_EQ(escolhido, QStringLiteral("Falha de comunicação com a SEFAZ"));
}

// The components company's manager from the browse's e&Doc: the entry NF-e 8201 in typing sent
// to the fake authority ends authorised with its protocol and XML; the authorised 6103's DANFE
// printed.
TEST_F(DemoRoadsComponentesTest, ComponentsManagerSendsAndPrintsTheDemosNFe) {
  // The recorder stays in place for both roads. The sink it replaces is kept and put back at the
  // end of the test.
  sink = rpt::SetPrintSink([this](const rpt::Document& doc, const QString&, int, QString*) {
    impressos.push_back(doc);
    return true;
  });
  F_NotasEntrada = new TF_NotasEntrada(Application);
  TF_NotasEntrada& b = *F_NotasEntrada;
  b.Show();
  b.Combo_Empresa->SetKeyValue(2);
  b.AdrockDateTimeEdit1->SetText("01/01/2026");
  b.AdrockDateTimeEdit2->SetText("31/01/2026");
  b.b_executa->Click();
  // The order is sending first and printing second, with the two roads on different invoices, so
  // the printing doesn't depend on the sending having worked.
  const struct {
    const char* estrada;
    int numero;
    bool envia;
  } estradas[] = {{"Componentes: envia a NF-e 8201", 8201, true}, {"Componentes: imprime a NF-e 6103", 6103, false}};
  for (const auto& e : estradas) {
    SCOPED_TRACE(e.estrada);
    const int nota = int(Scalar("select min(sequencial_nota_entrada) from tavro_mat.nota_entrada where codigo_empresa = 2 "
                                "and nota_entrada = " + std::to_string(e.numero)).asInt());
    ASSERT_TRUE(nota > 0 && b.qryGrid->Locate("SEQUENCIAL_NOTA_ENTRADA", nota)) << e.estrada << ": a nota não está na lista";
    const std::string id = Scalar("select id_nota_fiscal from tavro_mat.nota_entrada where sequencial_nota_entrada = " +
                                  std::to_string(nota)).asText();
    bool aberto = false;
    QString log;
    ModalScript::push("F_eDoc_Nativo", [&](TForm& form) {
      aberto = true;
      auto& f = static_cast<TF_eDoc_Nativo&>(form);
      if (e.envia) {
        ui::testing::click(*f.btnEnvia);
      } else {
        ui.expectBox("Documentos impressos na impressora padrão!", mrOk);
        ui::testing::click(*f.btnImprime);
      }
      // The progress text is read while the manager is open, as the form is freed before the
      // checks, and those show it when they fail.
      log = f.RichProgresso->Lines()->ToQStringList().join("\n");
      return mrOk;
    });
    // The documents printed so far are counted before the click, so that the check is on what this
    // road adds: 0 before has to become 1.
    const size_t antes = impressos.size();
    ui::testing::click(*b.BtneDoc);
    QCoreApplication::processEvents();
    // The manager is freed in each pass, so that the next click starts with a new one for the
    // other invoice. The events before it are run first, to finish what the click left queued.
    if (F_eDoc_Nativo) F_eDoc_Nativo->Free();
    ASSERT_TRUE(aberto) << e.estrada << ": o gerenciador não abriu";
    EXPECT_FALSE(log.contains("Função ainda não instalada.")) << log.toStdString();
    if (e.envia) {
      auto cur = db->query("select situacao, numero_protocolo, arquivo_nfe from tavro_nfe.nota_fiscal where id_nota_fiscal = " + id);
      ASSERT_TRUE(cur->next());
      EXPECT_EQ(cur->value(0).asText(), "A") << e.estrada << ": a NF-e não foi autorizada\n" << log.toStdString();
      EXPECT_FALSE(cur->value(1).isNull());
      // A null XML is mapped to npos, the value for not found, so a missing file and one without
      // the <nfeProc element fail in the same way.
      EXPECT_NE(cur->value(2).isNull() ? std::string::npos : cur->value(2).asText().find("<nfeProc"), std::string::npos);
    } else {
      // One document more than before, and ASSERT so that back() isn't called on an empty vector.
      // The title then tells the DANFE from another print.
      ASSERT_EQ(impressos.size(), antes + 1) << e.estrada << ": a DANFE não foi impressa\n" << log.toStdString();
      EXPECT_EQ(impressos.back().title, "DANFE");
    }
  }
  rpt::SetPrintSink(sink);
}

}  // namespace
