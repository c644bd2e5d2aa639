// The header's searches on the demo as shipped: "&Altera" on a demo invoice, each code field's
// search opened as the user does (F3 in the field or its glyph button), a row of the demo picked,
// the field left; the names fill, and "&Grava" stores the codes. Nothing here adds a row.
#include "module/demo_roads/demo_roads_fixture.h"
#include "module/incoming_invoices/U_NotasEntradaDetalheOutraTributacao.h"

namespace {

using demoroads::DemoRoadsTest;
using ui::testing::ModalScript;

// The browse released as the host releases it (its destroy handler frees the header, which
// would otherwise outlive the browse bound to its datasets).
struct LiberaBrowse {
  ~LiberaBrowse() {
    if (F_NotasEntrada) F_NotasEntrada->Free();
    F_NotasEntrada = nullptr;
  }
};

TField* Cabecalho(const char* coluna) { return F_NotasEntrada->Q_Nota_Entrada->FieldByName(QString::fromUtf8(coluna)); }

// One search of the header: the field, its button, how it is opened, the dialog, the row picked
// (by the dialog's key column) and the name column that the field's exit fills.
struct Pesquisa {
  const char* estrada;
  TDBEdit* TF_NotasEntradaDetalhe::*campo;
  TSpeedButton* TF_NotasEntradaDetalhe::*botao;
  bool f3;  // F3 in the field; otherwise the glyph button
  const char* dialogo;
  const char* coluna;
  std::string valor;  // the demo's row to pick
  const char* nomeColuna;
  std::string nome;  // what the name column holds afterwards
};

// Opens the search, picks the row and leaves the field; the dialog must offer the row.
void Percorre(TF_NotasEntradaDetalhe& d, const Pesquisa& p) {
  SCOPED_TRACE(p.estrada);
  TDBEdit* campo = d.*p.campo;
  TSpeedButton* botao = d.*p.botao;
  ASSERT_TRUE(campo->Visible() && botao->Visible() && botao->Enabled()) << p.estrada << ": a pesquisa não está à mão";
  int oferecidas = -1;
  bool achou = false;
  ModalScript::push(p.dialogo, [&](TForm& form) {
    TQuery* q = std::string(p.dialogo) == "F_PesquisaGlobal" ? dynamic_cast<TF_PesquisaGlobal&>(form).Query.get()
                                                             : dynamic_cast<TF_PesquisaGlobal5&>(form).Query.get();
    oferecidas = q->RecordCount();
    achou = q->Locate(QString::fromUtf8(p.coluna), QString::fromStdString(p.valor));
    return achou ? mrOk : mrCancel;
  });
  if (p.f3) ui::testing::pressKey(*campo, Qt::Key_F3);
  else ui::testing::click(*botao);
  ASSERT_GE(oferecidas, 0) << p.estrada << ": a pesquisa não abriu";
  ASSERT_TRUE(achou) << p.estrada << ": a pesquisa não oferece " << p.valor << " (" << oferecidas << " linhas)";
  d.DBEdit4->SetFocus();  // the field is left
  EXPECT_EQ(Cabecalho(campo->DataField().toLatin1().constData())->AsString().toStdString(), p.valor) << p.estrada;
  if (p.nomeColuna) EXPECT_EQ(Cabecalho(p.nomeColuna)->AsString().toStdString(), p.nome) << p.estrada;
}

// A closed cattle purchase of company 1 in January: every search of the header's top panel, the
// transport panel, the currency, the cost panel and the model picks another demo row than the
// invoice's; "&Grava" stores the codes and the browse's refresh keeps them.
TEST_F(DemoRoadsTest, HeaderSearchesFillTheirNamesAndSave) {
  const LiberaBrowse libera;
  const int nota = int(Scalar("select min(sequencial_nota_entrada) from tavro_mat.nota_entrada where codigo_empresa = 1 "
                              "and origem = 'M' and situacao = 'F' and sequencial_categoria_entrada = 1 and data_livro "
                              "between to_date('01/01/2026', 'dd/mm/yyyy') and to_date('31/01/2026', 'dd/mm/yyyy')")
                           .asInt());
  ASSERT_GT(nota, 0) << "Pesquisas do cabeçalho: a demonstração não tem compra de gado fechada em janeiro";
  const std::string daNota = " from tavro_mat.nota_entrada where sequencial_nota_entrada = " + std::to_string(nota);
  // Another supplier than the invoice's, of a CNPJ no other supplier shares.
  const std::string cgc = Texto("select min(cgc) from (select cgc from tavro_mat.fornecedor group by cgc having count(*) = 1) "
                                "where cgc <> (select f.cgc from tavro_mat.fornecedor f where f.codigo_fornecedor = "
                                "(select codigo_fornecedor" + daNota + "))");
  ASSERT_FALSE(cgc.empty()) << "Pesquisas do cabeçalho: a demonstração não tem outro fornecedor";
  const std::string fornecedor = "from tavro_mat.fornecedor where cgc = '" + cgc + "'";
  const std::string transportadora =
      Texto("select min(sequencial_transportadora) from tavro_ven.transportadora where sequencial_transportadora <> "
            "nvl((select sequencial_transportadora" + daNota + "), 0)");
  const std::string cidade = Texto("select max(id_cidade) from tavro_fin.cidade");
  const std::string origem = Texto("select min(id_cidade) from tavro_fin.cidade");
  const std::string empresa = "(select razao_social from tavro_fis.empresa where codigo_empresa = 1)";
  const Pesquisa pesquisas[] = {
      {"Empresa", &TF_NotasEntradaDetalhe::DBEdit5, &TF_NotasEntradaDetalhe::b_empresa, false, "F_PesquisaGlobal",
       "Código Empresa", "1", "RAZAO_SOCIAL_EMPRESA", Texto("select " + empresa + " from dual")},
      {"Categoria", &TF_NotasEntradaDetalhe::DBEdit28, &TF_NotasEntradaDetalhe::b_categoria, true, "F_PesquisaGlobal",
       "Código", "2", "NOME_CATEGORIA", "Compra de Insumos"},
      {"Transportadora", &TF_NotasEntradaDetalhe::DBEdit52, &TF_NotasEntradaDetalhe::SpeedButton10, true,
       "F_PesquisaGlobal5", "Código", transportadora, "RAZAO_SOCIAL_TRANSPORTADORA",
       Texto("select razao_social from tavro_ven.transportadora where sequencial_transportadora = " +
             (transportadora.empty() ? std::string("0") : transportadora))},
      {"Modalidade de transporte", &TF_NotasEntradaDetalhe::DBEdit17, &TF_NotasEntradaDetalhe::b_modalidade, false,
       "F_PesquisaGlobal", "Código", "1", "DESCRICAO_MODALIDADE_TRANSP", "AÉREO"},
      {"Cidade de origem do frete", &TF_NotasEntradaDetalhe::DBEdit19, &TF_NotasEntradaDetalhe::btnCidadeOrigem, true,
       "F_PesquisaGlobal5", "Código", origem, "CID_ORIG_DESC",
       Texto("select descricao from tavro_fin.cidade where id_cidade = " + origem)},
      {"Cidade de destino do frete", &TF_NotasEntradaDetalhe::DBEdit22, &TF_NotasEntradaDetalhe::btnCidadeDestino, false,
       "F_PesquisaGlobal5", "Código", cidade, "CID_DEST_DESC",
       Texto("select descricao from tavro_fin.cidade where id_cidade = " + cidade)},
      {"Moeda", &TF_NotasEntradaDetalhe::DBEdit50, &TF_NotasEntradaDetalhe::SpeedButton8, false, "F_PesquisaGlobal",
       "Código", "2", "DESCRICAO_INDICE", "Dólar Americano"},
      {"Empenho", &TF_NotasEntradaDetalhe::DBEdit46, &TF_NotasEntradaDetalhe::SpeedButton6, false, "F_PesquisaGlobal",
       "Código", "2", "DESCRICAO_EMPENHO", "Insumos de produção"},
      {"Objeto de custo", &TF_NotasEntradaDetalhe::DBEdit47, &TF_NotasEntradaDetalhe::SpeedButton7, false,
       "F_PesquisaGlobal", "Código", "20", "DESCRICAO_OBJETO_CUSTO", "Embalagem e expedição"},
      {"Modelo do documento", &TF_NotasEntradaDetalhe::DBEdtModeloDocumento, &TF_NotasEntradaDetalhe::B_ModeloDocumento,
       true, "F_PesquisaGlobal", "Código", "01", "DESCRICAO_MODELO_DOCUMENTO", "NOTA FISCAL MODELO 1/1A"},
      {"Fornecedor", &TF_NotasEntradaDetalhe::DBEdit1, &TF_NotasEntradaDetalhe::b_fornecedor, true, "F_PesquisaGlobal5",
       "CGC", cgc, "RAZAO_SOCIAL_FORNECEDOR", Texto("select razao_social " + fornecedor)},
  };
  ASSERT_TRUE(Linha(nota, false)) << "Pesquisas do cabeçalho: a nota não está na lista";
  bool aberto = false;
  ModalScript::push("F_NotasEntradaDetalhe", [&](TForm& form) {
    aberto = true;
    auto& d = static_cast<TF_NotasEntradaDetalhe&>(form);
    d.PageControl1->SetActivePage(d.TabSheet1);
    for (const Pesquisa& p : pesquisas) Percorre(d, p);
    EXPECT_FALSE(d.DBEditPlaca->Visible()) << "Modalidade de transporte: o aéreo não usa placa";
    EXPECT_EQ(Cabecalho("CODIGO_FORNECEDOR")->AsString().toStdString(), Texto("select codigo_fornecedor " + fornecedor));
    ui::testing::click(*d.B_Grava);
    return mrOk;
  });
  ui::testing::click(*Browse().B_Altera);
  ASSERT_TRUE(aberto) << "Pesquisas do cabeçalho: o cabeçalho não abriu";
  for (const auto& b : ui.boxes()) ADD_FAILURE() << "Pesquisas do cabeçalho: caixa " << b.box.text.toStdString();
  EXPECT_EQ(Texto("select sequencial_categoria_entrada || '/' || sequencial_transportadora || '/' || id_modalidade_transporte "
                  "|| '/' || origem_frete || '/' || destino_frete || '/' || codigo_indice || '/' || codigo_empenho || '/' "
                  "|| codigo_objeto_custo || '/' || id_modelo_documento_efd" + daNota),
            "2/" + transportadora + "/2/" + origem + "/" + cidade + "/2/2/20/1")
      << "Pesquisas do cabeçalho: os códigos escolhidos não foram gravados";
  EXPECT_EQ(Texto("select codigo_fornecedor" + daNota), Texto("select codigo_fornecedor " + fornecedor));
}

// ---------------------------------------------------------------- new and delete

// The invoice browse offers neither new nor delete (an invoice comes from its own entries and
// leaves by cancellation); the payable titles' browse does. "&Novo": a manual title typed as the
// user does, "&Grava", found by its number; "&Exclui" on it, the box answered: the row is gone.
// "&Exclui" on a title of a demo invoice is refused and the title stays.
TEST_F(DemoRoadsTest, PayableTitlesNewAndDelete) {
  const LiberaBrowse libera;
  TF_NotasEntrada& b = Browse();
  EXPECT_FALSE(b.B_Novo->Visible() || b.B_Exclui->Visible()) << "Notas de entrada: novo e exclusão à vista";

  const std::string fornecedor = Texto("select min(codigo_fornecedor) from tavro_mat.fornecedor where situacao = 'A'");
  ASSERT_FALSE(fornecedor.empty()) << "Título novo: a demonstração não tem fornecedor ativo";
  const QString vencimento = QDate::currentDate().addDays(20).toString(QStringLiteral("dd/MM/yyyy"));
  F_Titulo_Pagar = new TF_Titulo_Pagar(Application);
  TF_Titulo_Pagar& f = *F_Titulo_Pagar;
  f.Show();
  for (TCheckBox* c : {f.CheckBox1, f.CheckBox2, f.CheckBox3})
    if (!c->Checked()) ui::testing::click(*c);
  bool gravou = false;
  ModalScript::push("F_Titulo_Pagar_Detalhe", [&](TForm&) {
    TF_Titulo_Pagar_Detalhe& d = *F_Titulo_Pagar_Detalhe;
    ui::testing::showForm(d);
    d.PageControl1->SetActivePage(d.TabSheet1);
    // Each field typed and left with Tab, as the user does.
    const auto digita = [](auto& campo, const QString& texto) {
      campo.SetFocus();
      campo.SelectAll();
      ui::testing::typeInto(campo, texto);
      ui::testing::pressKey(campo, Qt::Key_Tab);
    };
    digita(*d.DBEdit1, QStringLiteral("NV-7001"));
    digita(*d.DBEdit2, QString::fromStdString(fornecedor));
    digita(*d.DBDateEdit2, QString(vencimento).remove(u'/'));
    digita(*d.DBDateEdit3, QString(vencimento).remove(u'/'));
    digita(*d.DBEdit7, QStringLiteral("410,00"));
    ui::testing::click(*d.B_Grava);
    gravou = f.Q_TituloPagar->State() == dsBrowse;
    if (!gravou) f.Q_TituloPagar->Cancel();
    return mrOk;
  });
  ui::testing::click(*f.B_Novo);
  for (const auto& c : ui.boxes()) ADD_FAILURE() << "Título novo: caixa " << c.box.text.toStdString();
  ASSERT_TRUE(gravou) << "Título novo: o título não gravou";
  const std::string novo = "from tavro_fin.titulo_pagar where numero_titulo = 'NV-7001'";
  EXPECT_EQ(Texto("select codigo_fornecedor || ' ' || valor || ' ' || to_char(data_vencimento, 'dd/mm/yyyy') " + novo),
            fornecedor + " 410 " + vencimento.toStdString());
  const int titulo = int(Scalar("select min(sequencial_titulo_pagar) " + novo).asInt());

  f.ComboBox1->SetItemIndex(f.ComboBox1->Items()->IndexOf(QStringLiteral("Numero_Titulo")));
  f.ComboBox2->SetItemIndex(f.ComboBox2->Items()->IndexOf(QStringLiteral("Contendo")));
  ui::testing::typeInto(*f.Word_Search, QStringLiteral("NV-7001"));
  ui::testing::click(*f.B_Pesquisa);
  ASSERT_TRUE(f.Q_TituloPagar->Locate("SEQUENCIAL_TITULO_PAGAR", titulo)) << "Título novo: a pesquisa não o acha";
  ui.expectBox("Deseja excluir registro?", mrYes);
  ui::testing::click(*f.B_Exclui);
  EXPECT_EQ(Scalar("select count(*) " + novo).asInt(), 0) << "Exclusão: o título ficou";

  // A title of a demo invoice leaves only with its invoice.
  const int daNota = int(Scalar("select min(sequencial_titulo_pagar) from tavro_fin.titulo_pagar where codigo_empresa = 1 "
                                "and origem = 'M' and sequencial_nota_entrada is not null").asInt());
  ASSERT_GT(daNota, 0) << "Exclusão: a demonstração não tem título de nota";
  const QString numero = QString::fromStdString(
      Texto("select numero_titulo from tavro_fin.titulo_pagar where sequencial_titulo_pagar = " + std::to_string(daNota)));
  f.Word_Search->SetText(QString());
  ui::testing::typeInto(*f.Word_Search, numero);
  ui::testing::click(*f.B_Pesquisa);
  ASSERT_TRUE(f.Q_TituloPagar->Locate("SEQUENCIAL_TITULO_PAGAR", daNota)) << "Exclusão: a pesquisa não acha o título da nota";
  ui.expectBox("Deseja excluir registro?", mrYes);
  ui.expectBox("Atenção! Só é permitido excluir Títulos de Origem Notas de Entrada, Contratos, Adiantamentos e Conversão por "
               "suas respectivas Telas!",
               mrOk);
  try {
    ui::testing::click(*f.B_Exclui);
  } catch (...) {
  }
  EXPECT_EQ(Scalar("select count(*) from tavro_fin.titulo_pagar where sequencial_titulo_pagar = " + std::to_string(daNota)).asInt(),
            1)
      << "Exclusão: o título da nota foi apagado";
}

// ---------------------------------------------------------------- other taxes

// "Impostos" of a closed purchase of supplies of company 1 in January: "Adiciona" under "Outros
// impostos", the tax chosen by its search (INSS, withheld at its fixed rate), the operation among
// those of the invoice's items, the base typed, "Grava": the line is stored with the tax the
// rate gives.
TEST_F(DemoRoadsTest, HeaderOtherTaxesLineOfAPurchase) {
  const LiberaBrowse libera;
  const int nota = int(Scalar("select min(n.sequencial_nota_entrada) from tavro_mat.nota_entrada n where n.codigo_empresa = 1 "
                              "and n.origem = 'M' and n.situacao = 'F' and n.sequencial_categoria_entrada = 2 and "
                              "n.data_livro between to_date('01/01/2026', 'dd/mm/yyyy') and to_date('31/01/2026', "
                              "'dd/mm/yyyy') and exists (select 1 from tavro_mat.item_entrada i where "
                              "i.sequencial_nota_entrada = n.sequencial_nota_entrada)").asInt());
  ASSERT_GT(nota, 0) << "Outros impostos: a demonstração não tem compra de insumos fechada em janeiro";
  const std::string linhas = "from tavro_mat.tributacao_entrada where sequencial_nota_entrada = " + std::to_string(nota) +
                             " and codigo_tipo_imposto = 6";
  ASSERT_EQ(Scalar("select count(*) " + linhas).asInt(), 0);
  ASSERT_TRUE(Linha(nota, false)) << "Outros impostos: a nota não está na lista";
  bool editor = false;
  int oferecidos = -1, naturezas = -1;
  ModalScript::push("F_NotasEntradaDetalhe", [&](TForm& form) {
    auto& d = static_cast<TF_NotasEntradaDetalhe&>(form);
    EXPECT_TRUE(d.TabSheet3->TabVisible()) << "Outros impostos: a aba Impostos não aparece";
    d.PageControl1->SetActivePage(d.TabSheet3);
    EXPECT_TRUE(d.GrOutrosImpostos->Visible()) << "Outros impostos: o grupo não aparece";
    ModalScript::push("F_NotasEntradaDetalheOutraTributacao", [&](TForm& of) {
      editor = true;
      auto& o = static_cast<TF_NotasEntradaDetalheOutraTributacao&>(of);
      ui::testing::showForm(o);
      ModalScript::push("F_PesquisaGlobal", [&](TForm& p) {
        TQuery& q = *dynamic_cast<TF_PesquisaGlobal&>(p).Query;
        oferecidos = q.RecordCount();
        return q.Locate(QStringLiteral("Código"), 6) ? mrOk : mrCancel;
      });
      ui::testing::click(*o.b_imposto);
      // The operation among those of the invoice's items.
      ModalScript::push("F_PesquisaGlobal2", [&](TForm& p) {
        naturezas = dynamic_cast<TPesquisaSql&>(p).Query->RecordCount();
        return naturezas > 0 ? mrOk : mrCancel;
      });
      ui::testing::click(*o.btnNatureza);
      o.DBEdit1->SetFocus();
      o.DBEdit1->SelectAll();
      ui::testing::typeInto(*o.DBEdit1, QStringLiteral("1000,00"));
      ui::testing::pressKey(*o.DBEdit1, Qt::Key_Tab);
      ui::testing::click(*o.B_Grava);
      if (o.MainTable->State() != dsBrowse) o.MainTable->Cancel();
      return mrOk;
    });
    ui::testing::click(*d.b_adiciona_outros_impostos);
    return mrCancel;
  });
  ui::testing::click(*Browse().B_Altera);
  ASSERT_TRUE(editor) << "Outros impostos: o editor não abriu";
  EXPECT_GT(oferecidos, 0) << "Outros impostos: a pesquisa não oferece impostos";
  EXPECT_GT(naturezas, 0) << "Outros impostos: a pesquisa não oferece a natureza dos itens";
  for (const auto& b : ui.boxes()) ADD_FAILURE() << "Outros impostos: caixa " << b.box.text.toStdString();
  EXPECT_EQ(Texto("select base_calculo || '/' || aliquota || '/' || imposto_creditado " + linhas), "1000/11/110")
      << "Outros impostos: a linha não foi gravada";
}

// The searches tied to the producer: the rural property of an invoice of origin F or E (only
// those let it be changed) among the supplier's farms, and the livestock purchase order of a
// cattle purchase among the supplier's open orders.
TEST_F(DemoRoadsTest, HeaderSearchesOfTheProducer) {
  const LiberaBrowse libera;
  const std::string janeiro = " and n.codigo_empresa = 1 and n.situacao = 'F' and n.data_livro between "
                              "to_date('01/01/2026', 'dd/mm/yyyy') and to_date('31/01/2026', 'dd/mm/yyyy')";
  const int produtor = int(Scalar("select min(n.sequencial_nota_entrada) from tavro_mat.nota_entrada n, tavro_mat.fornecedor f "
                                  "where f.codigo_fornecedor = n.codigo_fornecedor and n.origem in ('F', 'E')" + janeiro +
                                  " and exists (select 1 from tavro_pec.propriedade_rural p where p.id_entidade = "
                                  "f.id_entidade)").asInt());
  ASSERT_GT(produtor, 0) << "Propriedade rural: nenhuma nota de produtor de janeiro tem fornecedor com fazenda";
  const std::string fazenda =
      Texto("select max(p.id_propriedade_rural) from tavro_pec.propriedade_rural p, tavro_mat.fornecedor f, "
            "tavro_mat.nota_entrada n where p.id_entidade = f.id_entidade and f.codigo_fornecedor = n.codigo_fornecedor "
            "and n.sequencial_nota_entrada = " + std::to_string(produtor));
  const int gado = int(Scalar("select min(n.sequencial_nota_entrada) from tavro_mat.nota_entrada n where n.origem = 'M' "
                              "and n.sequencial_categoria_entrada = 1" + janeiro + " and exists (select 1 from "
                              "tavro_pec.ordem_compra_gado o, tavro_ven.entidade e where e.id_entidade = "
                              "o.id_entidade_proprietario and o.situacao <> 'CA' and e.codigo_entidade = "
                              "n.codigo_fornecedor)").asInt());
  ASSERT_GT(gado, 0) << "Ordem de compra de gado: nenhuma compra de gado de janeiro tem ordem do fornecedor";
  const std::string ordem = Texto("select max(o.id_ordem_compra_gado) from tavro_pec.ordem_compra_gado o, tavro_ven.entidade e, "
                                  "tavro_mat.nota_entrada n where e.id_entidade = o.id_entidade_proprietario and o.situacao "
                                  "<> 'CA' and e.codigo_entidade = n.codigo_fornecedor and n.sequencial_nota_entrada = " +
                                  std::to_string(gado));
  const struct {
    int nota;
    Pesquisa pesquisa;
    const char* coluna;
    std::string valor;
  } estradas[] = {
      {produtor,
       {"Propriedade rural", &TF_NotasEntradaDetalhe::DBEdit32, &TF_NotasEntradaDetalhe::SpeedButton5, true,
        "F_PesquisaGlobal5", "Propriedade Rural", fazenda, "PROPRIEDADE_RURAL",
        Texto("select descricao from tavro_pec.propriedade_rural where id_propriedade_rural = " + fazenda)},
       "id_propriedade_rural", fazenda},
      {gado,
       {"Ordem de compra de gado", &TF_NotasEntradaDetalhe::DBEdit51, &TF_NotasEntradaDetalhe::SpeedButton9, false,
        "F_PesquisaGlobal5", "Ordem Compra", ordem, nullptr, ""},
       "id_ordem_compra_gado", ordem},
  };
  for (const auto& e : estradas) {
    SCOPED_TRACE(e.pesquisa.estrada);
    ASSERT_TRUE(Linha(e.nota, false)) << e.pesquisa.estrada << ": a nota não está na lista";
    ModalScript::push("F_NotasEntradaDetalhe", [&](TForm& form) {
      auto& d = static_cast<TF_NotasEntradaDetalhe&>(form);
      d.PageControl1->SetActivePage(d.TabSheet1);
      Percorre(d, e.pesquisa);
      ui::testing::click(*d.B_Grava);
      return mrOk;
    });
    ui::testing::click(*Browse().B_Altera);
    EXPECT_EQ(Texto(std::string("select ") + e.coluna + " from tavro_mat.nota_entrada where sequencial_nota_entrada = " +
                    std::to_string(e.nota)),
              e.valor)
        << e.pesquisa.estrada << ": não gravou";
  }
  for (const auto& b : ui.boxes()) ADD_FAILURE() << "Pesquisas do produtor: caixa " << b.box.text.toStdString();
}

}  // namespace
