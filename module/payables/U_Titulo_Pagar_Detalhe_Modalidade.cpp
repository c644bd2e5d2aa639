/*
 * Builds and runs the edit form for one payment-modality row of a payable title, with one tab per
 * bank layout and only the tab of the row's bank shown. The constructor creates the controls from
 * the PaginasBanco table and Dado notes the field of each, so LigaDados can later bind them all to
 * one data source. FormShow then picks the tab, fills a new row's bank account from the supplier
 * and locks what the title's state or its payee forbids. Leaving the bank edit picks the tab
 * again, and Grava checks the PIX rules of bank 41 before the inherited save.
 */
#include "module/payables/U_Titulo_Pagar_Detalhe_Modalidade.h"

#include <QToolButton>

#include "module/framework/U_TAVRO.h"
#include "module/payables/U_Titulo_Pagar.h"
#include "module/payables/U_Titulo_Pagar_Detalhe.h"
#include "module/payables/U_Titulo_Pagar_Modalidade_Regras.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"

namespace {

// An empty nome leaves the control unnamed. The form passes itself as dono for every control,
// while pai is the panel or tab that the coordinates refer to.
template <class T>
T* Cria(TComponent* dono, TWinControl* pai, const QString& nome, int left, int top, int width, int height) {
  auto* c = new T(dono);
  if (!nome.isEmpty()) c->SetName(nome);
  c->SetParent(pai);
  c->SetBounds(left, top, width, height);
  return c;
}

void Rotulo(TComponent* dono, TWinControl* pai, const QString& texto, int left, int top, int width = 110) {
  auto* l = new TLabel(dono);
  l->SetParent(pai);
  l->SetCaption(texto);
  l->SetBounds(left, top, width, 14);
}

// Takes its place from the edit, so the edit must already have its bounds. For DBEdit2 at left 8
// and width 60 the button lands at 70 and ends at 93, just before SpeedButton7 at 96.
TSpeedButton* Lupa(TComponent* dono, TWinControl* pai, const QString& nome, TWinControl* campo) {
  auto* b = Cria<TSpeedButton>(dono, pai, nome, campo->Left() + campo->Width() + 2, campo->Top(), 23, 21);
  b->SetSearchGlyph();
  static_cast<QToolButton*>(b->Widget())->setToolButtonStyle(Qt::ToolButtonIconOnly);
  return b;
}

// A missing field, a null and a text of blanks all count as empty.
bool Vazio(const TField* f) { return !f || f->IsNull() || f->AsString().trimmed().isEmpty(); }

bool EmEdicao(const TDataSet* d) { return d && (d->State() == dsEdit || d->State() == dsInsert); }

const char* const kFavorecidoCampos[] = {"CODIGO_BANCO_FORNECEDOR",   "CODIGO_AGENCIA_FORNECEDOR",
                                         "DIGITO_AGENCIA_FORNECEDOR", "DIGITO_CONTA_FORNECEDOR",
                                         "RAZAO_SOCIAL_FAVORECIDO",   "CONTA_CORRENTE_FORNECEDOR",
                                         "CNPJ_CPF_FAVORECIDO"};

const QString kOpcao = QStringLiteral(".:: Opção Não Disponível ::.");

}  // namespace

// Only notes the pair; the binding waits for LigaDados. The two lists are matched by index, so
// they must always grow together, as they do here.
template <class T>
T* TF_Titulo_Pagar_Detalhe_Modalidade::Dado(T* c, const char* campo) {
  ligados_.push_back(c);
  campos_.push_back(campo);
  return c;
}

// Every control is created before DoCreate runs at the end, and no data is touched: the fields are
// bound by LigaDados and the row is read from FormShow on.
TF_Titulo_Pagar_Detalhe_Modalidade::TF_Titulo_Pagar_Detalhe_Modalidade(TComponent* AOwner) : TF_DetailGrid2(AOwner) {
  SetName(QStringLiteral("F_Titulo_Pagar_Detalhe_Modalidade"));
  SetCaption(QStringLiteral("Modalidade de Pagamento"));
  SetBounds(0, 0, 780, 560);
  B_AtualizaCadForn = Cria<TSpeedButton>(this, ToolBar1, QStringLiteral("B_AtualizaCadForn"), 240, 0, 130, 33);
  B_AtualizaCadForn->SetCaption(QStringLiteral("&Atualizar Fornecedor"));
  B_AtualizaCadForn->SetHint(QStringLiteral("Atualizar dados de conta corrente no cadastro do fornecedor"));
  B_Leitor = Cria<TSpeedButton>(this, ToolBar1, QStringLiteral("B_Leitor"), 372, 0, 70, 33);
  B_Leitor->SetCaption(QStringLiteral("&Leitor"));
  B_Leitor->SetHint(QStringLiteral("Possibilita configurar o Dispositivo Óptico (Leitor CodBar)"));

  PanelBanco = Cria<TPanel>(this, this, QStringLiteral("PanelBanco"), 0, 37, 780, 48);
  PanelBanco->SetAlign(alTop);
  Rotulo(this, PanelBanco, QStringLiteral("Banco"), 8, 4);
  DBEdit2 = Dado(Cria<TDBEdit>(this, PanelBanco, QStringLiteral("DBEdit2"), 8, 20, 60, 21), "CODIGO_BANCO_MODALIDADE");
  SpeedButton6 = Lupa(this, PanelBanco, QStringLiteral("SpeedButton6"), DBEdit2);
  SpeedButton6->SetHint(QStringLiteral("Pesquisa Banco"));
  SpeedButton7 = Cria<TSpeedButton>(this, PanelBanco, QStringLiteral("SpeedButton7"), 96, 20, 23, 21);
  SpeedButton7->SetCaption(QStringLiteral("+"));
  SpeedButton7->SetHint(QStringLiteral("Cadastrar Bancos"));
  DBTextBancoModalidade =
      Dado(Cria<TDBText>(this, PanelBanco, QStringLiteral("DBTextBancoModalidade"), 126, 23, 300, 17), "BANCO_MODALIDADE");
  Rotulo(this, PanelBanco, QStringLiteral("Valor"), 640, 4);
  DBEdit1 = Dado(Cria<TDBEdit>(this, PanelBanco, QStringLiteral("DBEdit1"), 640, 20, 120, 21), "VALOR");
  // Searches and the bank registry come with the bank look-ups.
  SpeedButton6->OnClick = [this](TObject*) { MostraTabBanco(); };
  // The layout is looked up again because PaginaDoBanco chooses by bank and layout together. With
  // an empty bank the last layout stays and only the tab choice is repeated.
  DBEdit2->OnExit = [this](TObject*) {
    if (MainTable && MainTable->Active() && !Vazio(MainTable->FieldByName(QStringLiteral("CODIGO_BANCO_MODALIDADE")))) {
      leiaute_pagfor = VarToStr(BuscaValorCampo(QStringLiteral("TAVRO_FIN.BANCO"), QStringLiteral("LEIAUTE_PAGFOR"),
                                                QStringLiteral("CODIGO_BANCO"), QString(),
                                                MainTable->FieldByName(QStringLiteral("CODIGO_BANCO_MODALIDADE"))->Value()));
    }
    MostraTabBanco();
  };

  PageControl1 = Cria<TPageControl>(this, this, QStringLiteral("PageControl1"), 0, 85, 780, 440);
  PageControl1->SetAlign(alClient);
  // Paginas keeps the order of PaginasBanco, and MostraTabBanco compares positions in it with the
  // index from PaginaDoBanco. Skipping or sorting entries here would show the wrong bank's tab.
  for (const TPaginaBanco& pb : PaginasBanco()) {
    TPagina p;
    const QString nome = QString::fromLatin1(pb.nome);
    p.aba = new TTabSheet(this);
    p.aba->SetName(nome);
    p.aba->SetPageControl(PageControl1);
    p.aba->SetCaption(QString::fromUtf8(pb.caption));
    auto* topo = Cria<TPanel>(this, p.aba, QStringLiteral("pnl") + nome, 0, 0, 772, 96);
    topo->SetAlign(alTop);
    Rotulo(this, topo, QStringLiteral("Modalidade"), 8, 4);
    // The control names are built from the page name, so page names must differ. The TabBradesco
    // combo is the exception: it is called DBComboBox1 and also kept in the member of that name.
    p.modalidade = Dado(Cria<TDBComboBox>(this, topo, nome == QLatin1String("TabBradesco") ? QStringLiteral("DBComboBox1")
                                                                                          : QStringLiteral("cbModalidade") + nome,
                                          8, 20, 420, 21),
                        "DESCRICAO_MODALIDADE");
    if (nome == QLatin1String("TabBradesco")) DBComboBox1 = p.modalidade;
    Rotulo(this, topo, QStringLiteral("Favorecido"), 8, 48);
    // Gathered across all bank pages because FormShow locks or frees the payee edits together.
    EditsFavorecido.push_back(
        Dado(Cria<TDBEdit>(this, topo, QStringLiteral("edtFavorecido") + nome, 8, 64, 300, 21), "RAZAO_SOCIAL_FAVORECIDO"));
    Rotulo(this, topo, QStringLiteral("CNPJ/CPF"), 316, 48);
    EditsFavorecido.push_back(
        Dado(Cria<TDBEdit>(this, topo, QStringLiteral("edtCnpjCpf") + nome, 316, 64, 140, 21), "CNPJ_CPF_FAVORECIDO"));
    auto* pessoa = Dado(Cria<TDBRadioGroup>(this, topo, QStringLiteral("rgTipoPessoa") + nome, 466, 44, 180, 44),
                        "TIPO_PESSOA_FAVORECIDO");
    pessoa->SetCaption(QStringLiteral("Tipo Pessoa"));
    pessoa->SetColumns(2);
    pessoa->Items()->Add(QStringLiteral("Física"));
    pessoa->Items()->Add(QStringLiteral("Jurídica"));
    pessoa->Values()->Add(QStringLiteral("F"));
    pessoa->Values()->Add(QStringLiteral("J"));
    TiposPessoa.push_back(pessoa);
    // Only bank 41 gets this group. Items and values are paired by position: the third item, PIX,
    // stores "009", and Grava recognises it by ItemIndex 2, so a new item must not be put before
    // it.
    if (pb.banco == 41) {
      rgpBanrisulCamaraCompensacao =
          Dado(Cria<TDBRadioGroup>(this, topo, QStringLiteral("rgpBanrisulCamaraCompensacao"), 440, 0, 320, 42),
               "CODIGO_COMPENSACAO");
      rgpBanrisulCamaraCompensacao->SetCaption(QStringLiteral("Câmara de Compensação"));
      rgpBanrisulCamaraCompensacao->SetColumns(3);
      for (const char* i : {"Mesmo Banco", "TED", "PIX"}) rgpBanrisulCamaraCompensacao->Items()->Add(QString::fromLatin1(i));
      for (const char* v : {"000", "018", "009"}) rgpBanrisulCamaraCompensacao->Values()->Add(QString::fromLatin1(v));
    }
    p.subpaginas = Cria<TPageControl>(this, p.aba, QStringLiteral("pgc") + nome, 0, 96, 772, 320);
    p.subpaginas->SetAlign(alClient);
    int i = 0;
    for (const char* sub : pb.subpaginas) {
      auto* s = new TTabSheet(this);
      // The name also serves as prefix for the controls MontaSubpagina creates, which keeps them
      // distinct when several subpages show the same field. The first subpage of TabBradesco is
      // SubTabBradesco_0 and its bank edit SubTabBradesco_0CODIGO_BANCO_FORNECEDOR.
      s->SetName(QStringLiteral("Sub%1_%2").arg(nome).arg(i++));
      s->SetPageControl(p.subpaginas);
      s->SetCaption(QString::fromUtf8(sub));
      p.subs.push_back(s);
      MontaSubpagina(s, QString::fromUtf8(sub), pb.banco);
    }
    Paginas.push_back(p);
  }
  DoCreate();
}

// The caption alone decides the set of controls, and the first matching test wins: credit or DOC,
// then bar-code documents, then Pix, and the tax fields for whatever is left. Renaming a subpage
// in the bank table can therefore change its fields.
void TF_Titulo_Pagar_Detalhe_Modalidade::MontaSubpagina(TTabSheet* aba, const QString& caption, int banco) {
  const QString n = aba->Name();
  // The label sits 16 above its edit and is at least 160 wide so that short edits keep a readable
  // caption: an edit of width 60 gets 160, one of 360 gets 400.
  const auto edit = [&](const char* rotulo, const char* campo, int left, int top, int width) {
    Rotulo(this, aba, QString::fromUtf8(rotulo), left, top - 16, std::max(width + 40, 160));
    return Dado(Cria<TDBEdit>(this, aba, n + QString::fromLatin1(campo), left, top, width, 21), campo);
  };
  if (caption.startsWith(QStringLiteral("Crédito")) || caption.startsWith(QLatin1String("DOC"))) {
    // The account edits go into EditsFavorecido and the search button into
    // PesquisasBancoFavorecido, which is how FormShow finds them to lock them for a title with its
    // own payee.
    TDBEdit* b = edit("Banco do Fornecedor", "CODIGO_BANCO_FORNECEDOR", 8, 24, 60);
    EditsFavorecido.push_back(b);
    PesquisasBancoFavorecido.push_back(Lupa(this, aba, n + QStringLiteral("psqBanco"), b));
    Dado(Cria<TDBText>(this, aba, n + QStringLiteral("BANCO_CREDITO"), 100, 27, 300, 17), "BANCO_CREDITO");
    EditsFavorecido.push_back(edit("Agência", "CODIGO_AGENCIA_FORNECEDOR", 8, 70, 70));
    EditsFavorecido.push_back(edit("Dígito", "DIGITO_AGENCIA_FORNECEDOR", 86, 70, 30));
    EditsFavorecido.push_back(edit("Conta Corrente", "CONTA_CORRENTE_FORNECEDOR", 130, 70, 110));
    EditsFavorecido.push_back(edit("Dígito", "DIGITO_CONTA_FORNECEDOR", 248, 70, 30));
    auto* tipo = Dado(Cria<TDBRadioGroup>(this, aba, n + QStringLiteral("TIPO_CONTA"), 300, 50, 250, 44), "TIPO_CONTA");
    tipo->SetCaption(QStringLiteral("Tipo de Conta"));
    tipo->SetColumns(2);
    tipo->Items()->Add(QStringLiteral("Conta Corrente"));
    tipo->Items()->Add(QStringLiteral("Poupança"));
    tipo->Values()->Add(QStringLiteral("1"));
    tipo->Values()->Add(QStringLiteral("2"));
    edit("Finalidade", "FINALIDADE_DOC", 8, 120, 60);
    edit("Câmara de Compensação", "CODIGO_COMPENSACAO", 130, 120, 60);
  } else if (caption.contains(QStringLiteral("Título")) || caption.contains(QStringLiteral("Código de Barras")) ||
             caption.startsWith(QLatin1String("Rastreamento")) || caption.startsWith(QLatin1String("Cheque"))) {
    edit("Código de Barras", "CODIGO_BARRA_BOLETO", 8, 24, 360);
    edit("Linha Digitável", "LINHA_DIGITAVEL_BOLETO", 8, 70, 400);
    edit("Valor Documento", "VALOR_DOCUMENTO", 8, 116, 110);
    edit("Vencimento", "DATA_VENCIMENTO_BOLETO", 130, 116, 90);
    edit("Pagamento", "DATA_PAGAMENTO_BOLETO", 232, 116, 90);
    edit("Nosso Número", "NOSSO_NUMERO", 334, 116, 120);
  } else if (caption.startsWith(QLatin1String("Pix"), Qt::CaseInsensitive)) {
    // Bank 41 enters its PIX key on the credit subpage instead, with the two controls added at the
    // end of this method.
    if (banco == 41) return;
    edit("Tipo Chave", "TIPO_CHAVE", 8, 24, 40);
    edit("Chave PIX", "CHAVE_PIX", 60, 24, 360);
    edit("Pix QRCode", "PIX_QRCODE", 8, 70, 520);
    edit("Tipo do Serviço", "FINALIDADE_DOC", 8, 116, 60);
  } else {
    // The fallback for every caption not matched above; vehicle fields are added only when the
    // caption is exactly "Ipva".
    edit("Código Receita", "CODIGO_RECEITA_TRIBUTO", 8, 24, 90);
    edit("Identificação Contribuinte", "ID_CONTRIBUINTE", 130, 24, 150);
    edit("Nome Contribuinte", "NOME_CONTRIBUINTE", 300, 24, 300);
    edit("Número Referência", "NUMERO_REFERENCIA_TRIBUTO", 8, 70, 150);
    edit("Exercício", "EXERCICIO", 180, 70, 70);
    if (caption == QLatin1String("Ipva")) {
      edit("Renavam", "RENAVAM", 8, 116, 120);
      edit("Placa", "PLACA", 140, 116, 80);
      edit("UF", "UNIDADE_FEDERATIVA", 232, 116, 40);
    }
  }
  // These two controls do not pass through Dado, so LigaDados does not bind them and Grava reads
  // them directly. The order of the list matters there: position 4, "Dados Bancários", is the one
  // type that needs no key.
  if (banco == 41 && caption.startsWith(QStringLiteral("Crédito"))) {
    Rotulo(this, aba, QStringLiteral("Tipo PIX"), 8, 150);
    ckb_Banrisul_tipo_chave_pix = Cria<TComboBox>(this, aba, QStringLiteral("ckb_Banrisul_tipo_chave_pix"), 8, 166, 160, 21);
    for (const char* t : {"Telefone", "E-mail", "CPF/CNPJ", "Chave Aleatória", "Dados Bancários"})
      ckb_Banrisul_tipo_chave_pix->Items()->Add(QString::fromUtf8(t));
    Rotulo(this, aba, QStringLiteral("Chave PIX"), 180, 150);
    edt_Banrisul_chave_pix = Cria<TMemo>(this, aba, QStringLiteral("edt_Banrisul_chave_pix"), 180, 166, 360, 40);
  }
}

// Binds everything the constructor noted through Dado, so it has to run after construction;
// calling it again moves all controls to the new source.
void TF_Titulo_Pagar_Detalhe_Modalidade::LigaDados(TDataSource* ds) {
  for (size_t i = 0; i < ligados_.size(); ++i) {
    ligados_[i]->SetDataSource(ds);
    ligados_[i]->SetDataField(QString::fromLatin1(campos_[i]));
  }
}

// A closed table or a bank without a page gives -1, which matches no position: every tab is hidden
// and the page control with them.
void TF_Titulo_Pagar_Detalhe_Modalidade::MostraTabBanco() {
  const bool aberta = MainTable && MainTable->Active();
  const int i = aberta ? PaginaDoBanco(MainTable->FieldByName(QStringLiteral("CODIGO_BANCO_MODALIDADE"))->AsFloat(),
                                      leiaute_pagfor)
                       : -1;
  TTabSheet* mostra = nullptr;
  for (size_t k = 0; k < Paginas.size(); ++k) {
    Paginas[k].aba->SetTabVisible(int(k) == i);
    if (int(k) == i) mostra = Paginas[k].aba;
  }
  PageControl1->SetVisible(mostra != nullptr);
  if (mostra) PageControl1->SetActivePage(mostra);
}

// Order counts here: the layout is read before the tab is chosen, the account is filled before the
// modality clears it, and the locks come last because they depend on the title, not on the row's
// values.
void TF_Titulo_Pagar_Detalhe_Modalidade::FormShow(TObject* Sender) {
  FirstTabField = DBEdit2;
  if (F_Titulo_Pagar_Detalhe) MainTable = F_Titulo_Pagar_Detalhe->Q_Titulo_Modalidade;
  B_Novo->SetEnabled(true);
  // Taken before the inherited FormShow and used afterwards for both the filling and the clearing.
  const bool inserindo = MainTable->State() == dsInsert;
  if (!inserindo) leiaute_pagfor = MainTable->FieldByName(QStringLiteral("LEIAUTE_PAGFOR"))->AsString();
  MostraTabBanco();
  TF_DetailGrid2::FormShow(Sender);
  TQuery* titulo = F_Titulo_Pagar ? F_Titulo_Pagar->Q_TituloPagar : nullptr;
  const auto campo = [this](const char* c) { return MainTable->FieldByName(QString::fromLatin1(c)); };
  if (inserindo && titulo) {
    const struct {
      const char* linha;
      const char* fornecedor;
    } kConta[] = {{"CODIGO_BANCO_FORNECEDOR", "CODIGO_BANCO"},
                  {"CONTA_CORRENTE_FORNECEDOR", "CONTA_CORRENTE_FORNECEDOR"},
                  {"DIGITO_CONTA_FORNECEDOR", "DIGITO_CONTA_CORRENTE"},
                  {"CODIGO_AGENCIA_FORNECEDOR", "CODIGO_AGENCIA"},
                  {"DIGITO_AGENCIA_FORNECEDOR", "DIGITO_AGENCIA"}};
    for (const auto& k : kConta) {
      try {
        // Only empty columns are filled, so a value the row already carries is kept.
        if (!Vazio(campo(k.linha))) continue;
        // The try sits inside the loop, so one failing column does not stop the others from being
        // filled.
        campo(k.linha)->SetValue(BuscaValorCampo(QStringLiteral("Tavro_Mat.Fornecedor"), QString::fromLatin1(k.fornecedor),
                                                 QStringLiteral("Codigo_Fornecedor"), QString(),
                                                 titulo->FieldByName(QStringLiteral("CODIGO_FORNECEDOR"))->Value()));
      } catch (const Exception&) {
        // a column the registry lacks leaves the row's column empty
      }
    }
  }
  const QString m = campo("MODALIDADE_PAGAMENTO")->AsString();
  // For these modalities the bank account does not apply and is cleared, including what was just
  // copied from the supplier. "45" also drops the QR code, while "47" drops the key and its type
  // instead. A new row with "47" is not cleared.
  if (m == QLatin1String("45") || (m == QLatin1String("47") && !inserindo)) {
    for (const char* c : {"CODIGO_BANCO_FORNECEDOR", "BANCO_CREDITO", "CODIGO_AGENCIA_FORNECEDOR",
                          "DIGITO_AGENCIA_FORNECEDOR", "CONTA_CORRENTE_FORNECEDOR", "DIGITO_CONTA_FORNECEDOR"})
      campo(c)->Clear();
    if (m == QLatin1String("45")) campo("PIX_QRCODE")->Clear();
    else for (const char* c : {"TIPO_CHAVE", "CHAVE_PIX"}) campo(c)->Clear();
  }
  // A code above zero means the title names its own payee: the payee data becomes read-only and
  // the supplier update is disabled. Without a title the code counts as 0 and the data stays
  // editable.
  const double favorecido = titulo ? titulo->FieldByName(QStringLiteral("CODIGO_FAVORECIDO"))->AsFloat() : 0;
  B_AtualizaCadForn->SetEnabled(favorecido <= 0);
  // The form serves every row: what an earlier row locked is free again, then locked as this one needs.
  const bool fechada = F_Titulo_Pagar_Detalhe && F_Titulo_Pagar_Detalhe->v_nota_entrada_fechado;
  for (const auto& p : Paginas) p.aba->SetEnabled(!fechada);
  // B_AtualizaCadForn is locked with the others but never freed here, because its state was
  // already decided by the payee above and enabling it would undo that.
  for (TControl* c : std::initializer_list<TControl*>{DBEdit2, SpeedButton6, SpeedButton7, B_Novo, B_Grava,
                                                      B_AtualizaCadForn, B_Leitor})
    if (fechada) c->SetEnabled(false);
    else if (c != B_AtualizaCadForn) c->SetEnabled(true);
  // Set on every show, in both directions, so a row of a title without its own payee does not
  // inherit the locks of an earlier one.
  for (TSpeedButton* b : PesquisasBancoFavorecido) b->SetEnabled(favorecido <= 0);
  for (TDBEdit* e : EditsFavorecido) {
    e->SetReadOnly(favorecido > 0);
    e->SetColor(favorecido > 0 ? clBtnFace : clWindow);
  }
  for (TDBRadioGroup* r : TiposPessoa) r->SetReadOnly(favorecido > 0);
  // Read after the filling and clearing, so it holds the bank code the row has when the form
  // appears.
  NovoCodBanco = campo("CODIGO_BANCO_FORNECEDOR")->AsFloat();
}

// Bank 41 has PIX rules of its own; every other bank goes straight to the inherited save. A
// refusal leaves by Abort, so neither the later checks nor the save run.
void TF_Titulo_Pagar_Detalhe_Modalidade::Grava() {
  if (MainTable && MainTable->FieldByName(QStringLiteral("CODIGO_BANCO_MODALIDADE"))->AsFloat() == 41) {
    // Banrisul's list codes are two characters: only "45" itself is taken for the PIX transfer.
    const QString m = MainTable->FieldByName(QStringLiteral("MODALIDADE_PAGAMENTO"))->AsString();
    // The length test is what excludes "4" and "5", which are also contained in "45".
    const bool pix = !m.isEmpty() && QStringLiteral("45").contains(m) && m.size() == 2;
    const auto recusa = [](const char* texto) {
      Application->MessageBox(QString::fromUtf8(texto), kOpcao, MB_ICONINFORMATION);
      Abort();
    };
    // Checked in one direction: the PIX chamber demands the PIX modality, but a PIX modality with
    // another chamber is not refused here.
    if (rgpBanrisulCamaraCompensacao->ItemIndex() == 2 && !pix)
      recusa("Atenção: Somente é permitido PIX para Forma de Lançamento = \"Transferências via PIX\"");
    if (pix) {
      if (ckb_Banrisul_tipo_chave_pix->ItemIndex() < 0)
        recusa("Atenção: para Forma de Lançamento = \"Transferências via PIX\" é obrigatório o campo \"Tipo PIX\" "
               "prenchido! Por favor verifique");
      // A key made only of blanks counts as missing. Position 4 of the list is exempt.
      if (ckb_Banrisul_tipo_chave_pix->ItemIndex() != 4 && edt_Banrisul_chave_pix->Text().trimmed().isEmpty())
        recusa("Atenção: para Forma de Lançamento = \"Transferências via PIX\" é obrigatório o campo \"CHAVE PIX\" "
               "prenchido! Por favor verifique");
    }
  }
  TF_DetailGrid2::Grava();
}
