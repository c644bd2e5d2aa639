// The slip sub-pages of the modality form: a typed or read code cut into the row by the layout
// of the row's bar-code type, the grid of the fields it filled, and the paying bank's exit.
#include "module/framework/U_TAVRO.h"
#include "module/payment_modalities/U_Titulo_Pagar_Detalhe_Modalidade_p.h"
#include "module/payment_modalities/U_Titulo_Pagar_Modalidade_Boleto.h"
#include "module/payment_modalities/U_Titulo_Pagar_Modalidade_Regras.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"

using namespace modalidade;

namespace {

// Cuts a payment slip's code into fields of MainTable and shows those fields in an editable grid.
// The edit's exit and its Enter key lead to SetarCodBarraBoleto, which slices the text by the rows
// of V_Config_Boleto. MontaGridCamposBoleto then rebuilds Q_Grid from the row, and
// SetaValorCampoBoleto carries edited cells back. The page is found by the row's bank together
// with leiaute_pagfor, which DBEdit2Exit sets, so the bank must be settled before a code is cut.
// LigaBoletos wires the handlers and creates DS_Grid, which LigaRegrasCampos also hands out, so it
// has to run before that method.
bool EmEdicao(const TDataSet* d) { return d && (d->State() == dsEdit || d->State() == dsInsert); }

// Numeric fields go through "0.##" both when a piece is appended and when the grid is built,
// because they keep no digit text of their own.
bool Flutuante(const TField* f) {
  return f->DataType() == ftFloat || f->DataType() == ftCurrency || f->DataType() == ftBCD;
}

// The caller owns the query, so it is released on every way out, including the exception raised by
// Abort.
std::unique_ptr<TQuery> NovaConsulta(const QString& sql) {
  auto q = std::make_unique<TQuery>();
  q->SetDatabaseName(QStringLiteral("Data_Base"));
  q->SQL().SetText(sql);
  return q;
}

// The row's bar-code type as the layout statements take it: empty is 0.
double TipoCodBar(const TField* f) { return Vazio(f) ? 0 : f->AsFloat(); }

}  // namespace

// Null means that the table is closed or no slip page matches; the callers then do nothing.
const TPaginaBoleto* TF_Titulo_Pagar_Detalhe_Modalidade::PaginaBoletoAtual() const {
  if (!MainTable || !MainTable->Active()) return nullptr;
  return PaginaBoleto(Numero("CODIGO_BANCO_MODALIDADE"), leiaute_pagfor);
}

// Several layout rows may name the same field; their pieces are joined in the order of C.Ordem.
// The row is changed only after the code has passed the length test.
void TF_Titulo_Pagar_Detalhe_Modalidade::SetarCodBarraBoleto() {
  const TPaginaBoleto* p = PaginaBoletoAtual();
  if (!p) return;
  const QString codigo = Ctl<TEdit>(p->codigo)->Text();
  // A lone "!" counts as no code, the same as in CodigoBoletoEnter.
  if (codigo.isEmpty() || codigo == QLatin1String("!")) return;
  try {
    // The analytic MAX repeats on each row the last position that the layout reaches, so the first
    // row is enough for the length test. A piece at position 10 with length 35 ends at 10 + 35 - 1
    // = 44.
    auto q = NovaConsulta(QStringLiteral("Select /*PRG #6018 */ C.* , MAX(C.posicao + C.tamanho - 1) over() posicao_maxima\n"
                                         "  from tavro_fin.V_Config_Boleto C\n"
                                         " where C.Id_Tipo_CodBar = :Id_Tipo_CodBar\n"
                                         "   and C.Tipo = :Tipo\n"
                                         " order by C.Ordem"));
    q->ParamByName(QStringLiteral("Id_Tipo_CodBar")).SetAsFloat(TipoCodBar(Campo("ID_TIPO_CODBAR")));
    q->ParamByName(QStringLiteral("Tipo")).SetAsInteger(Ctl<TDBRadioGroup>(p->layout)->ItemIndex());
    q->Open();
    if (!q->Eof()) {
      const int maxima = q->FieldByName(QStringLiteral("POSICAO_MAXIMA"))->AsInteger();
      // Only a code that is too short is refused; characters past the last layout position are
      // ignored. The test stands before the clearing, so a refusal leaves the row's values as they
      // were.
      if (codigo.size() < maxima) {
        MessageDlg(MensagemCodigoCurto(maxima, int(codigo.size())), mtError, mbOK);
        Abort();
      }
      // Clearing needs a pass of its own. The next loop appends to a field that already has text,
      // so old values would be extended, and clearing inside that loop would lose the earlier
      // pieces of a repeated field.
      for (q->First(); !q->Eof(); q->Next()) MainTable->FieldByName(q->FieldByName(QStringLiteral("NOME_CAMPO"))->AsString())->Clear();
      for (q->First(); !q->Eof(); q->Next()) {
        const QString nome = q->FieldByName(QStringLiteral("NOME_CAMPO"))->AsString();
        // Layout positions count from 1 and mid() from 0: position 5 with length 4 becomes mid(4,
        // 4), the fifth to the eighth character.
        const QString pedaco = codigo.mid(q->FieldByName(QStringLiteral("POSICAO"))->AsInteger() - 1,
                                          q->FieldByName(QStringLiteral("TAMANHO"))->AsInteger());
        TField* f = MainTable->FieldByName(nome);
        if (f->IsNull() || f->AsString().isEmpty()) {
          // The document value arrives as plain digits in cents, so "0000012345" is stored as
          // 123.45.
          if (nome.compare(QLatin1String("VALOR_DOCUMENTO"), Qt::CaseInsensitive) == 0) {
            bool ok = false;
            const qlonglong centavos = pedaco.toLongLong(&ok);
            // An empty or non-numeric piece ends the fill here. Fields filled by earlier layout
            // rows keep their new values, and the rebuilt grid shows them.
            if (!ok) throw EConvertError(QStringLiteral("'%1' não é um valor válido").arg(pedaco));
            f->SetAsFloat(double(centavos) / 100.0);
          } else {
            f->SetAsString(pedaco);
          }
        } else if (Flutuante(f)) {
          // The stored number is turned back into text before the next piece is joined: 12
          // followed by "034" becomes "12034".
          f->SetAsString(FormatFloat(QStringLiteral("0.##"), f->AsFloat()) + pedaco);
        } else {
          f->SetAsString(f->AsString() + pedaco);
        }
      }
    }
  } catch (...) {
    // A failure also rebuilds the grid, so it shows what the row now holds. Rethrowing keeps
    // CodigoBoletoEnter from going on to write its code columns.
    MontaGridCamposBoleto();
    throw;
  }
  MontaGridCamposBoleto();
}

// The grid's rows are values bound to parameters, not a view of MainTable. A later change in the
// row shows only after another call, and an edited cell reaches the row only through
// SetaValorCampoBoleto.
void TF_Titulo_Pagar_Detalhe_Modalidade::MontaGridCamposBoleto() {
  const TPaginaBoleto* p = PaginaBoletoAtual();
  if (!p || Vazio(Campo("ID_TIPO_CODBAR"))) return;
  auto q = NovaConsulta(QStringLiteral("Select /*PRG #6018 */ Distinct C.DESCRICAO, C.NOME_CAMPO\n"
                                       "  from tavro_fin.V_Config_Boleto C\n"
                                       " where NVL(C.Id_Tipo_CodBar,0) = :Id_Tipo_CodBar\n"
                                       "   and C.Tipo = :Tipo"));
  q->ParamByName(QStringLiteral("Id_Tipo_CodBar")).SetAsFloat(TipoCodBar(Campo("ID_TIPO_CODBAR")));
  q->ParamByName(QStringLiteral("Tipo")).SetAsInteger(Ctl<TDBRadioGroup>(p->layout)->ItemIndex());
  q->Open();
  // Closing comes before the empty test, so a layout without fields leaves no rows of the previous
  // layout on screen.
  Q_Grid->Close();
  if (q->Eof()) return;
  struct TPar {
    QString descricao, valor, nome;
  };
  std::vector<TPar> pares;
  for (; !q->Eof(); q->Next()) {
    TPar par{q->FieldByName(QStringLiteral("DESCRICAO"))->AsString(), QString(),
             q->FieldByName(QStringLiteral("NOME_CAMPO"))->AsString()};
    const TField* f = MainTable->FieldByName(par.nome);
    // A null number is shown as 0 and an empty text as one space. Oracle treats an empty text as
    // null, so the space keeps the cell's value from being null.
    if (Flutuante(f)) par.valor = FormatFloat(QStringLiteral("0.##"), f->IsNull() ? 0.0 : f->AsFloat());
    else par.valor = f->AsString().isEmpty() ? QStringLiteral(" ") : f->AsString();
    pares.push_back(par);
  }
  QStringList selects;
  // The index is what ties each SELECT to its bindings below: two fields use DESCRICAO_CAMPO0 and
  // DESCRICAO_CAMPO1, and likewise for the value and the name.
  for (size_t i = 0; i < pares.size(); ++i) selects << SQL_Boleto.arg(i);
  Q_Grid->SQL().SetText(QStringLiteral("/*PRG #6018 */\n") + selects.join(QStringLiteral("\nUNION ALL\n")));
  for (size_t i = 0; i < pares.size(); ++i) {
    Q_Grid->ParamByName(QStringLiteral("DESCRICAO_CAMPO%1").arg(i)).SetAsString(pares[i].descricao);
    Q_Grid->ParamByName(QStringLiteral("VALOR_CAMPO%1").arg(i)).SetAsString(pares[i].valor);
    Q_Grid->ParamByName(QStringLiteral("NOME_CAMPO%1").arg(i)).SetAsString(pares[i].nome);
  }
  Q_Grid->Open();
}

// With false only the grid's current row is copied, with true all of them. Nothing is written
// unless MainTable is in edit or insert state.
void TF_Titulo_Pagar_Detalhe_Modalidade::SetaValorCampoBoleto(bool todosCampos) {
  if (!EmEdicao(MainTable) || !Q_Grid || !Q_Grid->Active() || Q_Grid->IsEmpty()) return;
  // The grid row itself names its target column, and a row without a name is skipped.
  const auto copia = [this] {
    const QString nome = Q_Grid->FieldByName(QStringLiteral("NOME_CAMPO"))->AsString();
    if (!nome.isEmpty()) MainTable->FieldByName(nome)->SetAsString(Q_Grid->FieldByName(QStringLiteral("VALOR_CAMPO"))->AsString());
  };
  if (!todosCampos) {
    copia();
    return;
  }
  for (Q_Grid->First(); !Q_Grid->Eof(); Q_Grid->Next()) copia();
}

// The checks run from the supplier's bank to the code itself, and each refusal aborts before
// anything is stored. Leaving the edit cuts the code only in layout 1; in layout 0 the cutting is
// left to the Enter key.
void TF_Titulo_Pagar_Detalhe_Modalidade::CodigoBoletoSai(const TPaginaBoleto& p) {
  TEdit* edit = Ctl<TEdit>(p.codigo);
  const QString codigo = edit->Text();
  const int modo = Ctl<TDBRadioGroup>(p.layout)->ItemIndex();
  // Pages without a supplier's bank edit have null here and skip the test. A blank code passes
  // too, so the user can leave an unused edit.
  if (p.bancoForn) {
    TDBEdit* banco = Ctl<TDBEdit>(p.bancoForn);
    if (banco->Text().trimmed().isEmpty() && !codigo.trimmed().isEmpty()) {
      Application->MessageBox(QStringLiteral("Informe o banco do fornecedor/pagamento para continuar!"),
                              QStringLiteral(".:: Advertência ::."), MB_ICONWARNING);
      if (banco->CanFocus()) banco->SetFocus();
      Abort();
    }
  }
  // Codes are checked and stored only when Codigo() belongs to the page's formas; otherwise the
  // exit goes straight to the layout test below.
  if (!codigo.isEmpty() && NoGrupo(QString::fromLatin1(p.formas), Codigo())) {
    if (const auto recusa = ChecaCodigoBoleto(codigo, modo != 0)) {
      MessageDlg(*recusa, mtError, mbOK);
      Abort();
    }
    // The column receives the bar-code form in both layouts, so a typed line is converted first.
    if (p.guardaCodigo)
      Escreve("CODIGO_BARRA_BOLETO", modo == 0 ? codigo : LinhaDigitavelParaCodigoBarras(codigo));
  }
  // This stays after the store because a ComColunas page clears both code columns there and writes
  // them again by length.
  if (modo == 1) CodigoBoletoEnter(p);
}

void TF_Titulo_Pagar_Detalhe_Modalidade::CodigoBoletoEnter(const TPaginaBoleto& p) {
  QString codigo = Ctl<TEdit>(p.codigo)->Text();
  // With Aparado, a text of blanks counts as empty and stops at the next test.
  if (p.enter == TPaginaBoleto::Aparado) codigo = codigo.trimmed();
  if (codigo.isEmpty() || codigo == QLatin1String("!")) return;
  SetarCodBarraBoleto();
  // Only ComColunas pages go on to rewrite the bar code and the typed line in the row.
  if (p.enter != TPaginaBoleto::ComColunas) return;
  Limpa({"LINHA_DIGITAVEL_BOLETO", "CODIGO_BARRA_BOLETO"});
  if (codigo.size() == 44) {
    Escreve("CODIGO_BARRA_BOLETO", codigo);
  } else if (codigo.size() == 47) {
    Escreve("LINHA_DIGITAVEL_BOLETO", codigo);
    Escreve("CODIGO_BARRA_BOLETO", LinhaDigitavelParaCodigoBarras(codigo));
  }
}

// The handlers hold references to the entries of PaginasBoleto(), so that list must live as long
// as the form's controls. One DS_Grid serves the grids of all the pages.
void TF_Titulo_Pagar_Detalhe_Modalidade::LigaBoletos() {
  DS_Grid = std::make_unique<TDataSource>();
  DS_Grid->SetDataSet(Q_Grid);
  for (const TPaginaBoleto& p : PaginasBoleto()) {
    TEdit* edit = Ctl<TEdit>(p.codigo);
    edit->OnExit = [this, &p](TObject*) { CodigoBoletoSai(p); };
    edit->OnKeyDown = [this, &p](TObject*, Word& key, TShiftState) {
      if (key == VK_RETURN) CodigoBoletoEnter(p);
    };
    // This empties only the edit; the fields already cut into the row keep their values.
    Ctl<TSpeedButton>(p.limpa)->OnClick = [this, edit](TObject*) {
      edit->SetText(QString());
      if (edit->CanFocus()) edit->SetFocus();
    };
    TDBRadioGroup* rg = Ctl<TDBRadioGroup>(p.layout);
    rg->SetItemIndex(0);  // a new form reads bar codes
    // The handler is attached after the first index is set, so that initial choice cannot run it
    // while the form is being wired.
    rg->OnClick = [this, &p, rg](TObject*) {
      if (rg->ItemIndex() >= 0) Legenda(p.rotulo, rg->Items()->Strings(rg->ItemIndex()));
      if (!MainTable || !MainTable->Active()) return;
      // The third-party page goes through its bank's exit, which ends by rebuilding the grid.
      if (qstrcmp(p.layout, "rg_Linha_Barra") == 0 && !Vazio(Campo("CODIGO_BANCO_FORNECEDOR")))
        BancoTituloSai(Ctl<TDBEdit>("edBanco"));
      else
        MontaGridCamposBoleto();
    };
    // The grid's name is built from the page's suffix, so a new page needs a grid named
    // "grdCampos" plus its sub.
    TDBGrid* g = Ctl<TDBGrid>((QByteArrayLiteral("grdCampos") + p.sub).constData());
    g->SetDataSource(DS_Grid.get());
    g->OnColExit = [this](TColumn*) { SetaValorCampoBoleto(false); };
  }
}

// With no bank in the row, the lookups are skipped and leiaute_pagfor keeps its previous value.
// Otherwise the layout is renewed before MostraTabBanco runs.
void TF_Titulo_Pagar_Detalhe_Modalidade::DBEdit2Exit() {
  if (!MainTable || !MainTable->Active()) return;
  const double banco = Numero("CODIGO_BANCO_MODALIDADE");
  if (banco != 0) {
    if (EmEdicao(MainTable)) {
      // The supplier's bank: the one stored on this row, else the registry's, else an active account's.
      auto q = NovaConsulta(QStringLiteral(
          "SELECT NVL(NVL((SELECT M.CODIGO_BANCO_FORNECEDOR           FROM TAVRO_FIN.TITULO_PAGAR_MODALIDADE M              "
          "WHERE M.ID_TITULO_PAGAR_MODALIDADE = :titulo_modalidade  AND ROWNUM = 1 ),F.CODIGO_BANCO), CCE.CODIGO_BANCO) "
          "CODIGO_BANCO_FORNECEDOR   FROM TAVRO_FIN.TITULO_PAGAR PAG,        TAVRO_MAT.FORNECEDOR F,         (SELECT CC.*  "
          "         FROM TAVRO_FIN.CONTA_CORRENTE_ENTIDADE CC              , TAVRO_FIN.TITULO_PAGAR PAG              , "
          "TAVRO_MAT.FORNECEDOR F          WHERE CC.ID_ENTIDADE = F.ID_ENTIDADE            AND PAG.SEQUENCIAL_TITULO_PAGAR "
          "=  :titulo           AND F.CODIGO_FORNECEDOR = PAG.CODIGO_FORNECEDOR            AND CC.ATIVA = 1            AND "
          "ROWNUM = 1) CCE   WHERE PAG.SEQUENCIAL_TITULO_PAGAR =  :titulo    AND F.CODIGO_FORNECEDOR = "
          "PAG.CODIGO_FORNECEDOR     AND CCE.ID_ENTIDADE (+) = F.ID_ENTIDADE"));
      q->ParamByName(QStringLiteral("titulo")).SetAsString(Campo("SEQUENCIAL_TITULO_PAGAR")->AsString());
      q->ParamByName(QStringLiteral("titulo_modalidade")).SetAsString(Campo("ID_TITULO_PAGAR_MODALIDADE")->AsString());
      q->Open();
      if (!q->Eof()) {
        const TField* r = q->Fields()[0];
        const double proposta = r->IsNull() ? 0 : r->AsFloat();
        TField* f = Campo("CODIGO_BANCO_FORNECEDOR");
        // On insert, a supplier's bank already present is kept. On edit, the field takes the
        // proposal. A read-only field is left alone in both cases.
        if (Inserindo() ? f->IsNull() && !f->ReadOnly() : !f->ReadOnly()) f->SetAsFloat(proposta);
        // The name is looked up from the field after the assignment, so it matches the bank the
        // row really holds, even when the proposal was not taken.
        Campo("BANCO_CREDITO")->SetAsString(VarToStr(BuscaValorCampo(QStringLiteral("TAVRO_FIN.BANCO"), QStringLiteral("NOME"),
                                                                     QStringLiteral("CODIGO_BANCO"), QString(), f->Value())));
      }
    }
    // Both lookups below carry this condition, so a bank has to meet it for its name and layout to
    // be found.
    const QString remessa = QStringLiteral(" REMESSA_PAGAMENTO_ELETRONICO IS NOT NULL ");
    const Variant codigo = Campo("CODIGO_BANCO_MODALIDADE")->Value();
    Campo("BANCO_MODALIDADE")->SetValue(BuscaValorCampo(QStringLiteral("TAVRO_FIN.BANCO"), QStringLiteral("NOME"),
                                                        QStringLiteral("CODIGO_BANCO"), remessa, codigo));
    leiaute_pagfor = VarToStr(BuscaValorCampo(QStringLiteral("TAVRO_FIN.BANCO"), QStringLiteral("LEIAUTE_PAGFOR"),
                                              QStringLiteral("CODIGO_BANCO"), remessa, codigo));
    // Without a layout no bank page can be chosen, so the tabs and the page control are hidden.
    // Abort then keeps MostraTabBanco from running.
    if (leiaute_pagfor.trimmed().isEmpty()) {
      MessageDlg(QStringLiteral("Banco não Localizado! Por favor, verifique!"), mtError, mbOK);
      for (const TPagina& pg : Paginas) pg.aba->SetTabVisible(false);
      PageControl1->SetVisible(false);
      Abort();
    }
  }
  MostraTabBanco();
}
