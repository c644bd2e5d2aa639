/*
 * Adds, changes and removes payable titles for an incoming invoice by driving the payable browse
 * and its detail form from code. Each operation that needs the forms first builds a Browse, which
 * loads one title, or none for an insertion, and sets the global browse pointer; only then is the
 * global detail used. Adding fills a new row, may store it with its cost row in one transaction,
 * and then shows the detail. Changing presses the browse's own button, while removing either
 * clears the invoice link with a statement or goes through the detail.
 */
#include "module/payables/U_Titulo_Pagar_GeraTitulo.h"

#include "module/framework/U_TAVRO.h"
#include "module/payables/U_Titulo_Pagar.h"
#include "module/payables/U_Titulo_Pagar_Detalhe.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"

#include <exception>
#include <memory>

namespace titulonota {

namespace {

// Returns the query closed, so the caller binds the parameters and then opens or executes it.
std::unique_ptr<TQuery> Consulta(const QString& sql) {
  auto q = std::make_unique<TQuery>();
  q->SetDatabaseName(QStringLiteral("Data_Base"));
  q->SQL().SetText(sql);
  return q;
}

// The result is used without a null test throughout, so each name passed must exist in the row.
TField* Campo(TDataSet& d, const char* nome) { return d.FieldByName(QString::fromLatin1(nome)); }

// Blank text counts as empty, but "0" does not; that is why the supplier code gets its own test
// for zero.
bool Vazio(const Variant& v) { return VarIsNull(v) || VarIsEmpty(v) || VarToStr(v).trimmed().isEmpty(); }

QString Nome(const char* tabela, const char* chave, const Variant& valor, const char* campo = "RAZAO_SOCIAL") {
  return VarToStr(BuscaValorCampo(QString::fromLatin1(tabela), QString::fromLatin1(campo), QString::fromLatin1(chave), {}, valor));
}

// The hidden browse of one due-date action; released whatever happens.
struct Browse {
  TF_Titulo_Pagar* f = nullptr;
  // The global pointer is set together with the member because the detail's handlers reach the
  // title through F_Titulo_Pagar.
  explicit Browse(const Variant& chave) {
    F_Titulo_Pagar = f = new TF_Titulo_Pagar(Application);
    if (!f->Q_Empresa->Active()) f->Q_Empresa->Open();
    TQuery* q = f->Q_TituloPagar;
    // Closed before the parameters change, so that the Open below runs the statement with this
    // key.
    q->Close();
    q->ParamByName(QStringLiteral("CHAVE")).SetValue(chave);
    q->ParamByName(QStringLiteral("EMPRESA")).SetAsInteger(0);
    q->ParamByName(QStringLiteral("RETORNO_PAGFOR")).SetAsInteger(0);
    // The user is part of the selection: ModificaVencimento and ExcluiVencimento read an empty
    // result as a missing right.
    q->ParamByName(QStringLiteral("USUARIO")).SetAsString(UsuarioBanco());
    for (const char* estado : {"ABERTO", "LIQUIDADO", "VENCIDO"})
      q->ParamByName(QString::fromLatin1(estado)).SetAsString(QStringLiteral("S"));
    q->Open();
  }
  ~Browse() { delete f; }
  // Copying is ruled out because two copies would delete the same form.
  Browse(const Browse&) = delete;
  Browse& operator=(const Browse&) = delete;
};

// The invoice's client may be paid as a supplier only when it is an entity of kind 3.
bool ClienteFornecedor(const Variant& cliente) {
  auto q = Consulta(QStringLiteral(
      "SELECT /*PRG# 6774*/ COUNT(*) FROM TAVRO_VEN.ENTIDADE E, TAVRO_VEN.RELACIONAMENTO_ENTIDADE R,\n"
      "       TAVRO_VEN.TIPO_ENTIDADE T\n"
      " WHERE E.CODIGO_ENTIDADE = :cliente AND R.ID_ENTIDADE = E.ID_ENTIDADE\n"
      "   AND T.ID_TIPO_ENTIDADE = R.ID_TIPO_ENTIDADE AND T.CODIGO_TIPO_ENTIDADE = 3"));
  q->ParamByName(QStringLiteral("cliente")).SetValue(cliente);
  q->Open();
  return q->Fields()[0]->AsInteger() > 0;
}

// The cost row of an automatically stored title: the first order delivered with the invoice
// that has a commitment, charged to the title company's cost object.
void CustoDoPedido(TDataSet& t, TDataSet& nota) {
  // The amount is the order total times its index value, as a share of the invoice total, applied
  // to the title's value. An order of 300 on an invoice and title of 1000 gives 300; with an index
  // of 5 it gives 1500. An index that is null or 0 counts as 1. The invoice total is the divisor
  // and must not be zero, which the caller checks.
  auto q = Consulta(QStringLiteral(
      "SELECT /*PRG# 6774*/ O.CODIGO_EMPENHO, E.CODIGO_OBJETO_CUSTO,\n"
      "       ROUND(O.VALOR_TOTAL * DECODE(NVL(TAVRO_FIN.VALOR_INDICE(O.CODIGO_INDICE, N.DATA_EMISSAO), 0), 0, 1,\n"
      "                                    TAVRO_FIN.VALOR_INDICE(O.CODIGO_INDICE, N.DATA_EMISSAO))\n"
      "             / N.VALOR_TOTAL * :valor, 2) VALOR\n"
      "  FROM TAVRO_MAT.ORDEM_COMPRA_ENTREGUE D, TAVRO_MAT.ORDEM_COMPRA O, TAVRO_MAT.NOTA_ENTRADA N, TAVRO_FIS.EMPRESA E\n"
      " WHERE D.SEQUENCIAL_NOTA_ENTRADA = :nota AND N.SEQUENCIAL_NOTA_ENTRADA = D.SEQUENCIAL_NOTA_ENTRADA\n"
      "   AND O.ANO = D.ANO AND O.NUMERO_ORDEM_COMPRA = D.NUMERO_ORDEM_COMPRA AND O.CODIGO_EMPENHO IS NOT NULL\n"
      "   AND E.CODIGO_EMPRESA = :empresa AND E.CODIGO_OBJETO_CUSTO IS NOT NULL\n"
      " ORDER BY D.ANO, D.NUMERO_ORDEM_COMPRA"));
  q->ParamByName(QStringLiteral("nota")).SetValue(Campo(nota, "SEQUENCIAL_NOTA_ENTRADA")->Value());
  q->ParamByName(QStringLiteral("empresa")).SetValue(Campo(t, "CODIGO_EMPRESA")->Value());
  q->ParamByName(QStringLiteral("valor")).SetValue(Campo(t, "VALOR")->Value());
  q->Open();
  // With no committed order, or no cost object on the company, the title simply stays without a
  // cost row; this is not a failure.
  if (q->IsEmpty()) return;
  auto i = Consulta(QStringLiteral(
      "INSERT /*PRG# 6774*/ INTO TAVRO_FIN.CUSTO_TITULO_PAGAR\n"
      "  (ID_CUSTO_TITULO_PAGAR, SEQUENCIAL_TITULO_PAGAR, CODIGO_OBJETO_CUSTO, CODIGO_EMPENHO, VALOR)\n"
      "VALUES (TAVRO_FIN.SQ_CUSTO_TITULO_PAGAR.NEXTVAL, :sequencial_titulo_pagar, :codigo_objeto_custo, :codigo_empenho, :valor)"));
  i->ParamByName(QStringLiteral("sequencial_titulo_pagar")).SetValue(Campo(t, "SEQUENCIAL_TITULO_PAGAR")->Value());
  i->ParamByName(QStringLiteral("codigo_objeto_custo")).SetAsString(q->Fields()[1]->AsString());
  i->ParamByName(QStringLiteral("codigo_empenho")).SetAsString(q->Fields()[0]->AsString());
  i->ParamByName(QStringLiteral("valor")).SetValue(q->Fields()[2]->Value());
  i->ExecSQL();
}

// The title and its cost row are stored together or not at all.
void GravaAutomatico(TQuery& t, TDataSet& nota) {
  TDatabase& db = t.Database();
  // Inside a transaction that is already running, this neither commits nor rolls back. The error
  // still propagates, so whoever started the transaction decides.
  const bool propria = !db.InTransaction();
  if (propria) db.StartTransaction();
  try {
    t.Post();
    // Post only places the row in the cache; this writes it to the database. It has to come before
    // the cost row, which refers to the title's key.
    t.ApplyUpdates();
    // Also keeps CustoDoPedido from dividing by a zero invoice total.
    if (Campo(nota, "VALOR_TOTAL")->AsFloat() > 0) CustoDoPedido(t, nota);
    if (propria) db.Commit();
  } catch (...) {
    // The original failure is held while the rollback runs and then raised again, so the caller
    // sees the real cause.
    const std::exception_ptr erro = std::current_exception();
    if (propria && db.InTransaction()) db.Rollback();
    std::rethrow_exception(erro);
  }
  // Clears the cached changes only once the writes have succeeded; after a failure they are still
  // pending.
  t.CommitUpdates();
  // Back to edit state, so the user can complete the stored title in the detail.
  t.Edit();
}

// Ties the detail to the one title at hand. The shortcut for a new title and the choice of origin
// are off in both cases; the button and menu item disappear only with `esconde`, which is used
// when changing an existing title.
void SemNovo(TF_Titulo_Pagar_Detalhe& det, bool esconde) {
  det.Novo1->SetShortCut(0);
  det.vencimentoDaNota = esconde;
  if (esconde) {
    det.B_Novo->SetVisible(false);
    det.Novo1->SetVisible(false);
    det.Novo1->SetEnabled(false);
  }
  det.RG_Origem->SetReadOnly(true);
}

}  // namespace

QString NumeroDoTitulo(const QString& Nota, const QString& Complemento, const QString& NumeroComplemento) {
  QString n = Nota + Complemento;
  // Only this part brings its own separator. With a blank third argument, "1234" and "/A" give
  // just "1234/A".
  if (!NumeroComplemento.trimmed().isEmpty()) n += QStringLiteral(" a ") + NumeroComplemento;
  return n;
}

bool AdicionaVencimento(TDataSet& Nota, const Variant& Empenho) {
  // A key no title has: the browse opens empty and only the new row is in it.
  Browse b(Variant(-1));
  TQuery& t = *b.f->Q_TituloPagar;
  TF_Titulo_Pagar_Detalhe& det = *F_Titulo_Pagar_Detalhe;
  b.f->titulo = 1;
  t.Insert();
  const Variant empresa = Campo(Nota, "CODIGO_EMPRESA")->Value();
  Campo(t, "SEQUENCIAL_NOTA_ENTRADA")->SetValue(Campo(Nota, "SEQUENCIAL_NOTA_ENTRADA")->Value());
  Campo(t, "CODIGO_EMPRESA")->SetValue(empresa);
  Campo(t, "CODIGO_EMPRESA_LOCAL")->SetValue(EmpresaAtual());
  const Variant fornecedor = Campo(Nota, "CODIGO_FORNECEDOR")->Value();
  // Null, blank and 0 all mean that the invoice has no supplier. Its client is then used, and the
  // client's code is written as the supplier code.
  if (!Vazio(fornecedor) && Campo(Nota, "CODIGO_FORNECEDOR")->AsFloat() != 0) {
    Campo(t, "CODIGO_FORNECEDOR")->SetValue(fornecedor);
  } else {
    const Variant cliente = Campo(Nota, "CODIGO_CLIENTE")->Value();
    if (Vazio(cliente) || !ClienteFornecedor(cliente)) {
      MessageDlg(QStringLiteral("Atenção! Este cliente não é um fornecedor!"), mtWarning, mbOK);
      // Drops the half-filled row before Abort leaves the function; the Browse is released on the
      // way out.
      t.Cancel();
      Abort();
    }
    Campo(t, "CODIGO_FORNECEDOR")->SetValue(cliente);
  }
  for (const char* data : {"DATA_EMISSAO", "DATA_VENCIMENTO_ORIGINAL", "DATA_VENCIMENTO"})
    Campo(t, data)->SetValue(Campo(Nota, "DATA_ENTRADA")->Value());
  Campo(t, "CODIGO_INDICE")->SetAsInteger(1);
  // ExcluiVencimento unlinks only origins "A" and "T", so a title created here is deleted when its
  // due date is removed.
  Campo(t, "ORIGEM")->SetAsString(QStringLiteral("M"));
  // Each new due date starts with the whole invoice total, whatever other titles the invoice
  // already has.
  Campo(t, "VALOR")->SetValue(Campo(Nota, "VALOR_TOTAL")->Value());
  Campo(t, "NUMERO_TITULO_BANCO")->SetAsString(QStringLiteral("."));
  Campo(t, "CODIGO_EMPENHO")->SetValue(Empenho);
  auto par = Consulta(QStringLiteral(
      "SELECT /*PRG# 6774*/ COMPLEMENTO_TITULO, NVL(SEQUENCIAL_ESPECIE_DEFAULT, 0) FROM TAVRO_MAT.PARAMETRO_MATERIAIS\n"
      " WHERE CODIGO_EMPRESA = :empresa"));
  par->ParamByName(QStringLiteral("empresa")).SetValue(empresa);
  par->Open();
  // A company without a parameter row gets no complement, and a default kind of 0 further down,
  // which selects "DUP".
  const QString complemento = par->IsEmpty() ? QString() : par->Fields()[0]->AsString();
  Campo(t, "NUMERO_TITULO")
      ->SetAsString(NumeroDoTitulo(Campo(Nota, "NOTA_ENTRADA")->AsString(), complemento,
                                   Campo(Nota, "NUMERO_COMPLEMENTO")->AsString()));
  // The company's kind of title, else the user's "DUP"; shown only when granted to the user.
  auto especie = Consulta(QStringLiteral(
      "SELECT /*PRG# 6774*/ E.SEQUENCIAL_ESPECIE_TITULO, E.CODIGO_ESPECIE, E.DESCRICAO,\n"
      "       (SELECT COUNT(*) FROM TAVRO_FIN.ESPECIE_TITULO_USUARIO U\n"
      "         WHERE U.ID_ESPECIE_TITULO = E.SEQUENCIAL_ESPECIE_TITULO AND U.USUARIO = :usuario) CONCEDIDA\n"
      "  FROM TAVRO_FIN.ESPECIE_TITULO E\n"
      " WHERE (:padrao <> 0 AND E.SEQUENCIAL_ESPECIE_TITULO = :padrao) OR (:padrao = 0 AND E.CODIGO_ESPECIE = 'DUP')"));
  const double padrao = par->IsEmpty() ? 0 : par->Fields()[1]->AsFloat();
  especie->ParamByName(QStringLiteral("usuario")).SetAsString(UsuarioBanco().trimmed().toUpper());
  especie->ParamByName(QStringLiteral("padrao")).SetAsFloat(padrao);
  especie->Open();
  const bool concedida = !especie->IsEmpty() && especie->Fields()[3]->AsInteger() > 0;
  // A company default is kept even when the user lacks it, but its code and description stay
  // blank: default 7 not granted gives 7 with empty texts. Without a default, "DUP" is used only
  // if granted; otherwise the kind is 0.
  Campo(t, "SEQUENCIAL_ESPECIE_TITULO")->SetAsFloat(padrao != 0 ? padrao : concedida ? especie->Fields()[0]->AsFloat() : 0);
  Campo(t, "CODIGO_ESPECIE")->SetAsString(concedida ? especie->Fields()[1]->AsString() : QString());
  Campo(t, "DESCRICAO_ESPECIE_TITULO")->SetAsString(concedida ? especie->Fields()[2]->AsString() : QString());
  // The row was inserted rather than read, so the names beside its codes are looked up here.
  Campo(t, "RAZAO_SOCIAL_FORNECEDOR")
      ->SetAsString(Nome("TAVRO_MAT.FORNECEDOR", "CODIGO_FORNECEDOR", Campo(t, "CODIGO_FORNECEDOR")->Value()));
  Campo(t, "RAZAO_SOCIAL_EMPRESA")->SetAsString(Nome("TAVRO_FIS.EMPRESA", "CODIGO_EMPRESA", empresa));
  Campo(t, "RAZAO_SOCIAL_LOCAL")->SetAsString(Nome("TAVRO_FIS.EMPRESA", "CODIGO_EMPRESA", Campo(t, "CODIGO_EMPRESA_LOCAL")->Value()));
  Campo(t, "DESCRICAO_INDICE")->SetAsString(Nome("TAVRO_FIN.INDICE", "CODIGO_INDICE", 1, "DESCRICAO"));
  SemNovo(det, false);
  // A setting that is missing or not a number becomes 0, so nothing is stored before the user sees
  // the title.
  if (StrToIntDef(VarToStr(ValorConfiguracao(QStringLiteral("insere_titulo_automatico_nf"))), 0) == 1)
    GravaAutomatico(t, Nota);
  det.AtivaOuDesativa = true;
  // Returns only when the detail is closed, so the Browse stays alive for as long as the form uses
  // its row. The result is true even if the user gave up.
  det.ShowModal();
  return true;
}

bool ModificaVencimento(const Variant& Titulo) {
  Browse b(Titulo);
  if (b.f->Q_TituloPagar->IsEmpty()) {
    MessageDlg(QStringLiteral("Usuário não possui direitos para alterar este vencimento !"), mtInformation, mbOK);
    return true;
  }
  SemNovo(*F_Titulo_Pagar_Detalhe, true);
  // Uses the browse's own button handler, so the change follows the same path as when a user
  // presses it.
  b.f->B_Altera->Click();
  return true;
}

bool ExcluiVencimento(const Variant& Titulo, const QString& Origem) {
  // These titles exist independently of the invoice, so only the link is cleared, and no form has
  // to be created for that.
  if (Origem == QLatin1String("A") || Origem == QLatin1String("T")) {
    auto u = Consulta(QStringLiteral(
        "UPDATE /*PRG# 6774*/ TAVRO_FIN.TITULO_PAGAR SET SEQUENCIAL_NOTA_ENTRADA = NULL\n"
        " WHERE SEQUENCIAL_TITULO_PAGAR = :sequencial_titulo_pagar"));
    u->ParamByName(QStringLiteral("sequencial_titulo_pagar")).SetValue(Titulo);
    u->ExecSQL();
    return true;
  }
  Browse b(Titulo);
  if (b.f->Q_TituloPagar->IsEmpty()) {
    MessageDlg(QStringLiteral("Usuário não possui direitos para excluir este vencimento !"), mtInformation, mbOK);
    return true;
  }
  TQuery* t = b.f->Q_TituloPagar;
  // Deletion is left to the detail, working on the single row the hidden browse loaded.
  F_Titulo_Pagar_Detalhe->ExcluiRegistro(t);
  return true;
}

}  // namespace titulonota
