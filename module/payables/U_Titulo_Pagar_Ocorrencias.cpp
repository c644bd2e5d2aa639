// Occurrences of a payable title: the dialog, the note viewer and the detail's page (its
// statements, the add and delete buttons and the order in which title-updating rows go).
#include "module/payables/U_Titulo_Pagar_Ocorrencias.h"

#include "module/framework/U_PesquisaGlobal5.h"
#include "module/framework/U_TAVRO.h"
#include "module/framework/U_Controles.h"
#include "platform/ui/ComCtrls.h"
#include "module/payables/U_Titulo_Pagar.h"
#include "module/payables/U_Titulo_Pagar_Detalhe_p.h"
#include "platform/rtl/DateTime.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"

#include <QRegularExpression>

// PreparaOcorrencias and both buttons use the dialog without a null test, so it must be created
// before they run.
TF_Titulo_Pagar_Detalhe_Ocorrencia* F_Titulo_Pagar_Detalhe_Ocorrencia = nullptr;
// The grid's click handler points this at a local viewer and resets it once ShowModal returns,
// before that object is destroyed.
TF_Titulo_Pagar_Ocorrencia* F_Titulo_Pagar_Ocorrencia = nullptr;

namespace {

using abas::Consulta;
using abas::Cria;
using abas::Foca;
using abas::Rotulo;

// Null while the main title form does not exist. DoTitulo turns that, or an unknown field, into
// Null(); code that uses the query directly needs the form to be there.
TQuery* Titulo() { return F_Titulo_Pagar ? F_Titulo_Pagar->Q_TituloPagar : nullptr; }

Variant DoTitulo(const char* nome) {
  const TField* f = Titulo() ? Titulo()->FindField(QString::fromLatin1(nome)) : nullptr;
  return f ? f->Value() : Null();
}

// The dialog, the post and the delete all judge a kind by these columns, read through Tipo. NVL
// makes an unset flag read as 0.
const QString kKind = QStringLiteral(
    "SELECT /*PRG #4044*/ O.TIPO_COMPLEMENTO, O.DESCRICAO, O.CAMPO_MODIFICACAO, NVL(O.COMPLEMENTO, 0) COMPLEMENTO,\n"
    "       NVL(O.ATUALIZA_TITULO, 0) ATUALIZA_TITULO, O.TIPO_MODIFICACAO,\n"
    "       TAVRO_FIN.PKG_OCORRENCIA_PAGAR.PERMISSAO_USUARIO(O.ID_OCORRENCIA_PAGAR) PERMISSAO_USUARIO\n"
    "  FROM TAVRO_FIN.OCORRENCIA_PAGAR O\n"
    " WHERE O.ID_OCORRENCIA_PAGAR = :ID_OCORRENCIA_PAGAR");

// Gives an open query that the caller owns. An empty id is bound as Null, and since an SQL
// comparison with null matches no row, the caller then sees an empty result.
std::unique_ptr<TQuery> Tipo(const Variant& id) {
  auto q = Consulta(kKind);
  q->ParamByName(QStringLiteral("ID_OCORRENCIA_PAGAR")).SetValue(VarIsEmpty(id) ? Null() : id);
  q->Open();
  return q;
}

QString Aspas(const QString& s) { return QStringLiteral("\"") + s + QStringLiteral("\""); }

// The kinds whose complement the title's save and the receipts read as the rebate amount.
bool Abatimento(TQuery& tipo) {
  const auto texto = [&](const char* n) { return tipo.FieldByName(QString::fromLatin1(n))->AsString(); };
  // All five conditions must hold. The WHERE of ConfereAbatimentos repeats them except for
  // COMPLEMENTO = 1, so a change to what counts as a rebate has to be made in both places.
  return tipo.FieldByName(QStringLiteral("COMPLEMENTO"))->AsInteger() == 1 && texto("TIPO_COMPLEMENTO") == QLatin1String("N") &&
         texto("CAMPO_MODIFICACAO") == QLatin1String("A") && texto("TIPO_MODIFICACAO") == QLatin1String("A") &&
         tipo.FieldByName(QStringLiteral("ATUALIZA_TITULO"))->AsInteger() == 1;
}

const QRegularExpression kValor(QStringLiteral("^[0-9]+(,[0-9]+)?$"));

}  // namespace

// An empty result means the text is not an amount. 150.50 becomes 150,50 and passes; 1.234,50
// becomes 1,234,50 and is refused, so a thousands separator is not accepted.
QString ValorAbatimento(const QString& Complemento) {
  QString v = Complemento.trimmed();
  v.replace(QLatin1Char('.'), QLatin1Char(','));
  return kValor.match(v).hasMatch() ? v : QString();
}

// Titulos becomes the body of the IN, so it can be a list of keys or a subselect. If it names
// :CHAVE, Chave is bound to it; otherwise Chave is ignored. The first occurrence whose complement
// is not an amount ends the run with a message and Abort; without one the function returns
// silently.
void ConfereAbatimentos(const QString& Titulos, const Variant& Chave) {
  auto q = Consulta(QStringLiteral(
      "SELECT /*PRG #4044*/ O.DESCRICAO, H.COMPLEMENTO, T.NUMERO_TITULO\n"
      "  FROM TAVRO_FIN.HISTORICO_OCORRENCIA H, TAVRO_FIN.OCORRENCIA_PAGAR O, TAVRO_FIN.TITULO_PAGAR T\n"
      " WHERE H.SEQUENCIAL_TITULO_PAGAR IN (%1)\n"
      "   AND O.ID_OCORRENCIA_PAGAR = H.ID_OCORRENCIA_PAGAR AND T.SEQUENCIAL_TITULO_PAGAR = H.SEQUENCIAL_TITULO_PAGAR\n"
      "   AND O.TIPO_COMPLEMENTO = 'N' AND O.CAMPO_MODIFICACAO = 'A' AND O.TIPO_MODIFICACAO = 'A'\n"
      "   AND O.ATUALIZA_TITULO = 1\n"
      " ORDER BY H.DATA_CRIACAO, H.ID_HISTORICO_OCORRENCIA").arg(Titulos));
  if (q->Params().FindParam(QStringLiteral("CHAVE"))) q->ParamByName(QStringLiteral("CHAVE")).SetValue(Chave);
  q->Open();
  for (q->First(); !q->Eof(); q->Next()) {
    const QString complemento = q->FieldByName(QStringLiteral("COMPLEMENTO"))->AsString();
    // The stored text is tested without the dot-to-comma step of ValorAbatimento, so a stored
    // 150.50 is reported.
    if (kValor.match(complemento.trimmed()).hasMatch()) continue;
    MessageDlg(QStringLiteral("A ocorrência ") + Aspas(q->FieldByName(QStringLiteral("DESCRICAO"))->AsString()) +
                   QStringLiteral(" do título ") + q->FieldByName(QStringLiteral("NUMERO_TITULO"))->AsString() +
                   QStringLiteral(" tem no Complemento ") + Aspas(complemento) +
                   QStringLiteral(", que não é um valor de abatimento. Corrija a ocorrência!"),
               mtError, mbOK);
    Abort();
  }
}

int PermissaoOcorrencia(const Variant& IdOcorrencia) {
  auto q = Tipo(IdOcorrencia);
  return q->IsEmpty() ? 0 : q->FieldByName(QStringLiteral("PERMISSAO_USUARIO"))->AsInteger();
}

// Only shows the message; stopping the operation is left to the caller. descricao is used in the
// text for adding or changing, so a deletion can pass it empty.
void RecusaPermissaoOcorrencia(const QString& descricao, bool exclusao) {
  const QString inicio = QStringLiteral("Operação não permitida! Usuário: ") + Aspas(UsuarioBanco());
  MessageDlg(exclusao ? inicio + QStringLiteral(", não tem permissão na Ocorrência à pagar.  Por favor, verifique!")
                      : inicio + QStringLiteral(", não tem permissão na oocorrencia a pagar: ") + Aspas(descricao) +
                            QStringLiteral(".  Por favor, verifique!"),
             mtError, mbOK);
}

// ---------------------------------------------------------------- dialog

TF_Titulo_Pagar_Detalhe_Ocorrencia::TF_Titulo_Pagar_Detalhe_Ocorrencia(TComponent* AOwner) : TF_DetailGrid2(AOwner) {
  SetName(QStringLiteral("F_Titulo_Pagar_Detalhe_Ocorrencia"));
  SetCaption(QStringLiteral("Detalhes Ocorrências"));
  SetBounds(0, 0, 560, 330);
  auto* painel = Cria<TPanel>(this, this, "PanelDados", 0, 37, 560, 290);
  painel->SetAlign(alClient);
  Rotulo(this, painel, QStringLiteral("Data"), 8, 6);
  DBTextData = Cria<TDBText>(this, painel, "DBTextData", 8, 24, 100, 17);
  DBTextData->SetEnabled(false);
  Rotulo(this, painel, QStringLiteral("Ocorrência"), 8, 48);
  DBEdit2 = Cria<TDBEdit>(this, painel, "DBEdit2", 8, 64, 70, 21);
  b_Ocorrencia = abas::BotaoPesquisa(this, painel, "b_Ocorrencia", DBEdit2, false);
  DBTextDescricao = Cria<TDBText>(this, painel, "DBTextDescricao", 108, 67, 440, 17);
  Rotulo(this, painel, QStringLiteral("Complemento"), 8, 92);
  edtComplemento = Cria<TMaskEdit>(this, painel, "edtComplemento", 8, 108, 300, 21);
  Rotulo(this, painel, QStringLiteral("Observação"), 8, 136);
  DBMemo1 = Cria<TDBMemo>(this, painel, "DBMemo1", 8, 152, 540, 124);
  DBMemo1->SetMaxLength(1024);
  DBEdit2->OnExit = [this](TObject* s) { DBEdit2Exit(s); };
  b_Ocorrencia->OnClick = [this](TObject* s) { b_OcorrenciaClick(s); };
  // Not bound to the row: what the entry shows (without the mask's literals) is the complement.
  edtComplemento->OnChange = [this](TObject*) {
    if (!MainTable || !abas::EmEdicao(MainTable)) return;
    MainTable->FieldByName(QStringLiteral("COMPLEMENTO"))->SetAsString(edtComplemento->EditText());
  };
  DoCreate();
}

// The names are columns of kHistorico and have to change with it. edtComplemento is left out
// because its OnChange writes the field.
void TF_Titulo_Pagar_Detalhe_Ocorrencia::LigaDados(TDataSource* linhas) {
  abas::Liga(linhas, {{DBTextData, "DATA"}, {DBEdit2, "ID_OCORRENCIA_PAGAR"}, {DBTextDescricao, "DESCRICAO_OCORRENCIA"},
                      {DBMemo1, "OBSERVACAO"}});
}

// The mask goes before the text, so that the cleared entry is not laid out by the last kind's
// mask. Forgetting the prepared kind makes DBEdit2Exit set the entry up again, even for the same
// kind as in the last showing.
void TF_Titulo_Pagar_Detalhe_Ocorrencia::FormShow(TObject* Sender) {
  DBTextData->SetEnabled(false);
  edtComplemento->SetEditMask({});
  edtComplemento->SetText({});
  tipoPreparado_.clear();
  FirstTabField = DBEdit2;
  TF_DetailGrid2::FormShow(Sender);
}

void TF_Titulo_Pagar_Detalhe_Ocorrencia::B_NovoClick(TObject* Sender) {
  Foca(DBEdit2);
  TF_DetailGrid2::B_NovoClick(Sender);
}

// Offers only kinds the user has permission for. Focus goes to DBEdit2 so that leaving it later
// runs DBEdit2Exit, which fetches the description and prepares the complement.
void TF_Titulo_Pagar_Detalhe_Ocorrencia::b_OcorrenciaClick(TObject*) {
  Foca(DBEdit2);
  const Variant v = F_PesquisaGlobal5->Open(
      QStringLiteral("SELECT /*PRG #4044*/ O.DESCRICAO \"Descrição\", O.ID_OCORRENCIA_PAGAR \"Código\"\n"
                     "  FROM TAVRO_FIN.OCORRENCIA_PAGAR O\n"
                     " WHERE TAVRO_FIN.PKG_OCORRENCIA_PAGAR.PERMISSAO_USUARIO(O.ID_OCORRENCIA_PAGAR) = 1"),
      2, 1, 1, pgWordSearch, {});
  abas::Escolhido(MainTable, DBEdit2, v);
}

// Looks up the typed kind and shapes the complement entry for it. An unknown code only blanks the
// description here; BeforePost is what refuses it. Nothing happens unless the row is in edit.
void TF_Titulo_Pagar_Detalhe_Ocorrencia::DBEdit2Exit(TObject*) {
  TQuery* h = MainTable;
  if (!h || !abas::EmEdicao(h)) return;
  TField* descricao = h->FieldByName(QStringLiteral("DESCRICAO_OCORRENCIA"));
  auto q = Tipo(h->FieldByName(QStringLiteral("ID_OCORRENCIA_PAGAR"))->Value());
  if (q->IsEmpty()) {
    descricao->Clear();
    return;
  }
  TField* complemento = h->FieldByName(QStringLiteral("COMPLEMENTO"));
  complemento->SetEditMask({});
  const QString nome = q->FieldByName(QStringLiteral("DESCRICAO"))->AsString();
  if (q->FieldByName(QStringLiteral("PERMISSAO_USUARIO"))->AsInteger() == 0) {
    // Forgetting the kind makes a later accepted code go through the full preparation again.
    tipoPreparado_.clear();
    RecusaPermissaoOcorrencia(nome, false);
    Foca(DBEdit2);
    Abort();
  }
  const QString tipoId = h->FieldByName(QStringLiteral("ID_OCORRENCIA_PAGAR"))->AsString();
  // Leaving the field again with the same kind must not prepare the entry twice: that would put
  // the title's number back over what the user has typed.
  if (tipoId == tipoPreparado_) return;
  tipoPreparado_ = tipoId;
  if (q->FieldByName(QStringLiteral("COMPLEMENTO"))->AsInteger() == 1) {
    abas::Libera(edtComplemento, true);
    const QString tipo = q->FieldByName(QStringLiteral("TIPO_COMPLEMENTO"))->AsString();
    const QString campo = q->FieldByName(QStringLiteral("CAMPO_MODIFICACAO"))->AsString();
    if (tipo == QLatin1String("D")) {
      edtComplemento->SetEditMask(QStringLiteral("!99/99/0000;0;"));
    } else if (tipo == QLatin1String("C")) {
      edtComplemento->SetEditMask({});
      // The new number is typed over the one the title has.
      if (campo == QLatin1String("U")) edtComplemento->SetText(VarToStr(DoTitulo("NUMERO_TITULO")));
      else if (campo == QLatin1String("R")) edtComplemento->SetText(VarToStr(DoTitulo("NUMERO_TITULO_BANCO")));
      else if (campo == QLatin1String("G")) {
        // BeforePost refuses a blank complement, so a kind that takes no typed text gets a dot as
        // filler and the entry is closed.
        edtComplemento->SetText(QStringLiteral("."));
        edtComplemento->SetEnabled(false);
        edtComplemento->SetColor(clBtnFace);
      }
    } else if (tipo == QLatin1String("V")) {
      complemento->SetAsString(QStringLiteral("."));
      edtComplemento->SetEnabled(false);
    } else {
      // Kind N and the remaining types take free text here; whether a rebate is a usable amount is
      // tested in BeforePost.
      edtComplemento->SetEditMask({});
    }
  } else {
    // The same filler for a kind that asks for no complement; left blank, the row would be refused
    // by BeforePost.
    complemento->SetAsString(QStringLiteral("."));
    abas::Libera(edtComplemento, false);
  }
  // For display only: the update statements do not write DESCRICAO_OCORRENCIA, and the next
  // opening reads it through the join.
  descricao->SetAsString(nome);
}

// ---------------------------------------------------------------- viewer

TF_Titulo_Pagar_Ocorrencia::TF_Titulo_Pagar_Ocorrencia(TComponent* AOwner) : TF_Single_Form5(AOwner) {
  SetName(QStringLiteral("F_Titulo_Pagar_Ocorrencia"));
  SetCaption(QStringLiteral("Observação"));
  SetBounds(0, 0, 520, 320);
  SetPosition(poScreenCenter);
  Memo1 = Cria<TMemo>(this, this, "Memo1", 0, 37, 520, 280);
  Memo1->SetAlign(alClient);
  Memo1->SetReadOnly(true);
  Memo1->Lines()->Clear();
  DoCreate();
}

// ---------------------------------------------------------------- the detail's page

namespace {

// The outer joins keep a history row that has no matching kind or no logistics occurrence.
// OBSERVACAO_MOSTRAR carries the first 250 characters for the grid and the viewer, while the
// dialog edits the whole OBSERVACAO. Rows come oldest first, the reverse of the order in which
// title-updating ones may be deleted.
const QString kHistorico = QStringLiteral(
    "SELECT /*PRG #4044*/ H.ID_HISTORICO_OCORRENCIA, H.ID_OCORRENCIA_PAGAR, H.SEQUENCIAL_TITULO_PAGAR, H.DATA, H.USUARIO,\n"
    "       H.COMPLEMENTO, H.OBSERVACAO, H.DATA_CRIACAO, H.SEQUENCIAL_NOTA_ENTRADA, H.ORIGEM,\n"
    "       O.DESCRICAO DESCRICAO_OCORRENCIA, O.CAMPO_MODIFICACAO, SUBSTR(H.OBSERVACAO, 1, 250) OBSERVACAO_MOSTRAR,\n"
    "       L.ID_OCORRENCIA_LOGISTICA\n"
    "  FROM TAVRO_FIN.HISTORICO_OCORRENCIA H, TAVRO_FIN.OCORRENCIA_PAGAR O, TAVRO_FIN.OCORRENCIA_LOGISTICA L\n"
    " WHERE H.SEQUENCIAL_TITULO_PAGAR = :sequencial_titulo_pagar\n"
    "   AND O.ID_OCORRENCIA_PAGAR (+) = H.ID_OCORRENCIA_PAGAR\n"
    "   AND L.ID_HISTORICO_OCORRENCIA (+) = H.ID_HISTORICO_OCORRENCIA\n"
    " ORDER BY H.DATA_CRIACAO, H.ID_HISTORICO_OCORRENCIA");

double Num(TDataSet* d, const char* nome) {
  const TField* f = d->FindField(QString::fromLatin1(nome));
  return f && !f->IsNull() ? f->AsFloat() : 0;
}

// Saves a title that is being inserted, or being edited and not settled, and leaves it in edit.
void GravaSeNecessario(TF_Titulo_Pagar_Detalhe& d, TQuery* t) {
  const bool liquidado = !Titulo()->FieldByName(QStringLiteral("DATA_BAIXA"))->IsNull();
  if (t->State() == dsInsert || (t->State() == dsEdit && !liquidado)) d.Gravar(t);
}

}  // namespace

// Has to run before AbreOcorrencias, since it sets the statement whose parameter is bound there.
// It ties together the history query, its update statements and row events, the dialog, the grid
// and the two buttons.
void TF_Titulo_Pagar_Detalhe::PreparaOcorrencias() {
  TQuery* h = Q_HistoricoOcorrencia;
  h->SQL().SetText(kHistorico);
  h->SetCachedUpdates(true);
  TUpdateSQL* upd = &proprios_->Upd_HistoricoOcorrencia;
  // DATA_CRIACAO is not updated, so an edited row keeps its place in the deletion order. The OLD_
  // parameter carries the key as it was before the edit.
  upd->ModifySQL().SetText(QStringLiteral(
      "UPDATE /*PRG #4044*/ TAVRO_FIN.HISTORICO_OCORRENCIA\n"
      "   SET ID_OCORRENCIA_PAGAR = :ID_OCORRENCIA_PAGAR, SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR, DATA = :DATA,\n"
      "       USUARIO = :USUARIO, COMPLEMENTO = :COMPLEMENTO, OBSERVACAO = :OBSERVACAO\n"
      " WHERE ID_HISTORICO_OCORRENCIA = :OLD_ID_HISTORICO_OCORRENCIA"));
  // SEQUENCIAL_NOTA_ENTRADA and ORIGEM are not in the list, so rows added here are inserted
  // without the marks by which BeforeDelete knows an automatic one.
  upd->InsertSQL().SetText(QStringLiteral(
      "INSERT /*PRG #4044*/ INTO TAVRO_FIN.HISTORICO_OCORRENCIA\n"
      "  (ID_HISTORICO_OCORRENCIA, ID_OCORRENCIA_PAGAR, SEQUENCIAL_TITULO_PAGAR, DATA, USUARIO, COMPLEMENTO, OBSERVACAO,\n"
      "   DATA_CRIACAO)\n"
      "VALUES (:ID_HISTORICO_OCORRENCIA, :ID_OCORRENCIA_PAGAR, :SEQUENCIAL_TITULO_PAGAR, :DATA, :USUARIO, :COMPLEMENTO,\n"
      "        :OBSERVACAO, :DATA_CRIACAO)"));
  upd->DeleteSQL().SetText(QStringLiteral(
      "DELETE /*PRG #4044*/ FROM TAVRO_FIN.HISTORICO_OCORRENCIA WHERE ID_HISTORICO_OCORRENCIA = :OLD_ID_HISTORICO_OCORRENCIA"));
  h->SetUpdateObject(upd);
  // The key is drawn from the sequence at once, so a cancelled insert leaves a gap. The clock is
  // read once, so DATA is the day of the same moment held in DATA_CRIACAO, on which the deletion
  // order depends.
  h->AfterInsert = [](TDataSet* d) {
    d->FieldByName(QStringLiteral("ID_HISTORICO_OCORRENCIA"))
        ->SetAsFloat(ProximaSequencia(QStringLiteral("Tavro_Fin.SQ_HISTORICO_OCORRENCIA")));
    d->FieldByName(QStringLiteral("SEQUENCIAL_TITULO_PAGAR"))->SetValue(DoTitulo("SEQUENCIAL_TITULO_PAGAR"));
    d->FieldByName(QStringLiteral("USUARIO"))->SetAsString(UsuarioBanco());
    const TDateTime agora = DataServidor();
    d->FieldByName(QStringLiteral("DATA"))->SetAsDateTime(Trunc(agora));
    d->FieldByName(QStringLiteral("DATA_CRIACAO"))->SetAsDateTime(agora);
  };
  // Looks the kind up again, because DBEdit2Exit runs only when focus leaves the field and lets an
  // unknown kind pass. The tests go from kind and permission to a blank complement and then the
  // rebate amount; each refusal moves the focus back to the entry and aborts the post. The filler
  // dot counts as a complement.
  h->BeforePost = [](TDataSet* d) {
    const auto foca = [] {
      if (F_Titulo_Pagar_Detalhe_Ocorrencia) Foca(F_Titulo_Pagar_Detalhe_Ocorrencia->DBEdit2);
    };
    auto q = Tipo(d->FieldByName(QStringLiteral("ID_OCORRENCIA_PAGAR"))->Value());
    if (q->IsEmpty() || q->FieldByName(QStringLiteral("PERMISSAO_USUARIO"))->AsInteger() == 0) {
      RecusaPermissaoOcorrencia(q->IsEmpty() ? QString() : q->FieldByName(QStringLiteral("DESCRICAO"))->AsString(), false);
      foca();
      Abort();
    }
    TField* complemento = d->FieldByName(QStringLiteral("COMPLEMENTO"));
    if (complemento->AsString().trimmed().isEmpty()) {
      MessageDlg(QStringLiteral("Por Favor informe o Complemento!"), mtWarning, mbOK);
      foca();
      Abort();
    }
    // A rebate's complement is the amount the title's save reads: stored with a decimal comma.
    if (Abatimento(*q)) {
      const QString valor = ValorAbatimento(complemento->AsString());
      if (valor.isEmpty()) {
        MessageDlg(QStringLiteral("Informe no Complemento o valor do abatimento (por exemplo: 150,50)!"), mtWarning, mbOK);
        if (F_Titulo_Pagar_Detalhe_Ocorrencia) Foca(F_Titulo_Pagar_Detalhe_Ocorrencia->edtComplemento);
        Abort();
      }
      if (valor != complemento->AsString()) complemento->SetAsString(valor);
    }
  };
  // Two rules guard a deletion. A row tied to an entry note, with origin A and a remark starting
  // with (CVF), was generated automatically and stays. A row whose kind updates the title may go
  // only if it is the newest of that sort; other kinds can go in any order.
  h->BeforeDelete = [](TDataSet* d) {
    const TField* nota = d->FieldByName(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"));
    if (!nota->IsNull() && d->FieldByName(QStringLiteral("ORIGEM"))->AsString() == QLatin1String("A") &&
        d->FieldByName(QStringLiteral("OBSERVACAO"))->AsString().startsWith(QLatin1String("(CVF)"))) {
      MessageDlg(QStringLiteral("Operação não Permitida. A Ocorrência foi gerada automaticamente conforme Regra de "
                                "Vencimento em dias Fixo. Por favor verifique."),
                 mtError, mbOK);
      Abort();
    }
    auto q = Tipo(d->FieldByName(QStringLiteral("ID_OCORRENCIA_PAGAR"))->Value());
    if (q->IsEmpty() || q->FieldByName(QStringLiteral("ATUALIZA_TITULO"))->AsInteger() != 1) return;
    // Newest first; rows of the same second go by their key, so each restores what the next replaced.
    auto ultima = Consulta(QStringLiteral(
        "SELECT /*PRG #4044*/ H.ID_HISTORICO_OCORRENCIA\n"
        "  FROM TAVRO_FIN.HISTORICO_OCORRENCIA H, TAVRO_FIN.OCORRENCIA_PAGAR O\n"
        " WHERE H.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR\n"
        "   AND O.ID_OCORRENCIA_PAGAR = H.ID_OCORRENCIA_PAGAR AND O.ATUALIZA_TITULO = 1\n"
        " ORDER BY H.DATA_CRIACAO DESC, H.ID_HISTORICO_OCORRENCIA DESC"));
    ultima->ParamByName(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).SetValue(d->FieldByName(QStringLiteral("SEQUENCIAL_TITULO_PAGAR"))->Value());
    ultima->Open();
    // The first row is the newest. With title-updating rows 10 and 11, created in that order,
    // deleting 10 is refused until 11 is gone. The query reads the table, so rows not yet written
    // there do not count.
    if (!ultima->IsEmpty() &&
        ultima->Fields()[0]->AsFloat() != d->FieldByName(QStringLiteral("ID_HISTORICO_OCORRENCIA"))->AsFloat()) {
      MessageDlg(QStringLiteral("Exclusão Não Permitida! As instruções que estão configuradas para atualizar dados do "
                                "titulo devem ser excluídas de acordo com a ordem de criação das mesmas, a última "
                                "criada deverá ser a primeira a ser excluída."),
                 mtError, mbOK);
      Abort();
    }
  };
  F_Titulo_Pagar_Detalhe_Ocorrencia->LigaDados(proprios_->DS_HistoricoOcorrencia.get());
  DBGrid4->Columns()->Clear();
  // An entry's position here becomes the column's Index, and OnCellClick tests for 4, the
  // description, so moving entries means changing that number too.
  const struct {
    const char* campo;
    const char* titulo;
    int largura;
  } kColunas[] = {{"ID_HISTORICO_OCORRENCIA", "Id", 60},     {"DATA", "Data", 80},
                  {"USUARIO", "Usuário", 90},               {"ID_OCORRENCIA_PAGAR", "Ocorrência", 75},
                  {"DESCRICAO_OCORRENCIA", "Descrição", 200}, {"COMPLEMENTO", "Complemento", 150},
                  {"OBSERVACAO_MOSTRAR", "Observação", 300}};
  for (const auto& c : kColunas) {
    TColumn* coluna = DBGrid4->Columns()->Add();
    coluna->SetFieldName(QString::fromLatin1(c.campo));
    coluna->Title()->SetCaption(QString::fromUtf8(c.titulo));
    coluna->SetWidth(c.largura);
  }
  DBGrid4->OnCellClick = [this](TColumn* coluna) {
    if (!coluna || coluna->Index() != 4 || Q_HistoricoOcorrencia->IsEmpty()) return;
    const QString obs = Q_HistoricoOcorrencia->FieldByName(QStringLiteral("OBSERVACAO_MOSTRAR"))->AsString();
    if (obs.isEmpty()) return;
    TF_Titulo_Pagar_Ocorrencia viewer(Application);
    F_Titulo_Pagar_Ocorrencia = &viewer;
    viewer.Memo1->SetText(obs);
    viewer.ShowModal();
    F_Titulo_Pagar_Ocorrencia = nullptr;
  };
  b_add_ocorrencia->OnClick = [this](TObject* s) { b_add_ocorrenciaClick(s); };
  b_del_ocorrencia->OnClick = [this](TObject* s) { b_del_ocorrenciaClick(s); };
}

// Closing first makes the query run again with the current title's key. Without a title the key is
// Null and the list comes back empty.
void TF_Titulo_Pagar_Detalhe::AbreOcorrencias() {
  Q_HistoricoOcorrencia->Close();
  Q_HistoricoOcorrencia->ParamByName(QStringLiteral("sequencial_titulo_pagar")).SetValue(DoTitulo("SEQUENCIAL_TITULO_PAGAR"));
  Q_HistoricoOcorrencia->Open();
}

// The order matters. The title is saved first, because a new occurrence copies its key, and the
// dialog then works on an open history. Afterwards the title is read again, since an occurrence
// may have changed its data, and is put back into edit before the list is reloaded.
void TF_Titulo_Pagar_Detalhe::b_add_ocorrenciaClick(TObject*) {
  TQuery* t = Titulo();
  GravaSeNecessario(*this, t);
  TQuery* h = Q_HistoricoOcorrencia;
  if (!h->Active()) AbreOcorrencias();
  F_Titulo_Pagar_Detalhe_Ocorrencia->NovoRegistro(h);
  RecarregaTitulo();
  if (!tpdetalhe::Editando(t)) t->Edit();
  AbreOcorrencias();
}

// Permission is asked twice: PERMITE_EXCLUIR_OCORRENCIA lets the user delete at all, then the
// kind's own permission is tested. A user with no FUNCIONARIO row is refused like one whose flag
// is 0.
void TF_Titulo_Pagar_Detalhe::b_del_ocorrenciaClick(TObject*) {
  TQuery* h = Q_HistoricoOcorrencia;
  TQuery* t = Titulo();
  if (!h->Active() || h->IsEmpty()) return;
  auto f = Consulta(QStringLiteral("SELECT /*PRG #4044*/ NVL(PERMITE_EXCLUIR_OCORRENCIA, 0) FROM TAVRO_RH.FUNCIONARIO\n"
                                   " WHERE USERNAME = TRIM(USER)"));
  f->Open();
  if (f->IsEmpty() || f->Fields()[0]->AsInteger() == 0) {
    MessageDlg(QStringLiteral("Usuário não possui permissão para excluir a Ocorrência !"), mtInformation, mbOK);
    return;
  }
  if (PermissaoOcorrencia(h->FieldByName(QStringLiteral("ID_OCORRENCIA_PAGAR"))->Value()) == 0) {
    RecusaPermissaoOcorrencia({}, true);
    return;
  }
  // Unlike GravaSeNecessario, this saves only a title in edit, not one being inserted. It comes
  // after the permission tests, so a refused user causes no save.
  if (t->State() == dsEdit && t->FieldByName(QStringLiteral("DATA_BAIXA"))->IsNull()) Gravar(t);
  if (Num(h, "ID_OCORRENCIA_LOGISTICA") > 0) {
    MessageDlg(QStringLiteral("Operação não permitida! A Ocorrência pertence a Ocorrência de Logística (") +
                   h->FieldByName(QStringLiteral("ID_OCORRENCIA_LOGISTICA"))->AsString() +
                   QStringLiteral("). Por favor, efetue a exclusão pela tela de Ocorrência de Logística."),
               mtInformation, mbOK);
    return;
  }
  // The rules in BeforeDelete still apply when the row is removed. The title is then reloaded and
  // returned to edit, as after adding.
  F_Titulo_Pagar_Detalhe_Ocorrencia->ExcluiRegistro(h);
  RecarregaTitulo();
  if (!tpdetalhe::Editando(t)) t->Edit();
  AbreOcorrencias();
}
