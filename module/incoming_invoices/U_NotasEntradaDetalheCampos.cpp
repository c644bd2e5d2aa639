// The header's field exits, its search buttons and the checks of the cost panel.
#include "module/incoming_invoices/U_NotasEntradaDetalhe.h"

#include <QDate>

#include "module/framework/U_HabilitaControles.h"
#include "module/framework/U_PesquisaGlobal.h"
#include "module/framework/U_PesquisaGlobal5.h"
#include "module/framework/U_TAVRO.h"
#include "module/incoming_invoices/U_NotasEntrada.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"

#include <cmath>
#include <memory>
#include <tuple>
#include "module/incoming_invoices/U_NotasEntradaDetalhe_p.h"

using namespace notadetalhe;

// ---------------------------------------------------------------- exit handlers

void TF_NotasEntradaDetalhe::DBEdit1Exit(TObject*) {
  // When EmEdicao answers no, nothing is looked up or written. The same guard opens most exit
  // handlers here, because their lookups overwrite fields of the record.
  if (!EmEdicao()) return;
  // The partner kind picks one of two parallel paths: a customer is found by CGC_CLIENTE, a
  // supplier by CGC_FORNECEDOR. Each path fills its own fields plus the shared pair
  // CODIGO_CLIENTE_FORNECEDOR and NOME_CLIENTE_FORNECEDOR.
  const bool cliente = ParceiroCliente(*this);
  // Names that Campo does not find are skipped, so a field absent from the record does not stop
  // the rest from being cleared.
  const auto limpa = [this](std::initializer_list<const char*> nomes) {
    for (const char* n : nomes)
      if (TField* f = Campo(n)) f->Clear();
  };
  const auto define = [this](const char* nome, const Variant& v) { Define(Campo(nome), v); };
  if (cliente) {
    // The other partner kind and the shared pair are emptied before the lookup. A CGC that matches
    // no row therefore leaves no name or code of the previous partner in them.
    limpa({"CODIGO_FORNECEDOR", "RAZAO_SOCIAL_FORNECEDOR", "NOME_CLIENTE_FORNECEDOR", "CODIGO_CLIENTE_FORNECEDOR"});
    auto q = Consulta(QStringLiteral(
        "SELECT /*PRG# 6774*/ codigo_cliente, Razao_Social FROM TAVRO_FIN.cliente WHERE (cgc = :cgc)"));
    q->ParamByName(QStringLiteral("cgc")).SetValue(Campo("CGC_CLIENTE")->Value());
    q->Open();
    // The columns are read by position, 0 for the code and 1 for the name, so the order in the
    // SELECT must stay as it is. If several rows match, the first one wins.
    if (!q->IsEmpty()) {
      define("CODIGO_CLIENTE", q->Fields()[0]->Value());
      define("CODIGO_CLIENTE_FORNECEDOR", q->Fields()[0]->Value());
      define("RAZAO_SOCIAL_CLIENTE", q->Fields()[1]->Value());
      define("NOME_CLIENTE_FORNECEDOR", q->Fields()[1]->Value());
    } else {
      limpa({"CODIGO_CLIENTE", "RAZAO_SOCIAL_CLIENTE"});
    }
    // Without this return the supplier path would run next and clear the customer fields just
    // filled.
    return;
  }
  limpa({"CODIGO_CLIENTE", "RAZAO_SOCIAL_CLIENTE", "CODIGO_CLIENTE_FORNECEDOR", "NOME_CLIENTE_FORNECEDOR"});
  auto q = Consulta(QStringLiteral(
      "SELECT /*PRG# 6774*/ codigo_fornecedor, Razao_Social, id_entidade FROM TAVRO_MAT.Fornecedor WHERE (cgc = :cgc)"));
  q->ParamByName(QStringLiteral("cgc")).SetValue(Campo("CGC_FORNECEDOR")->Value());
  q->Open();
  if (!q->IsEmpty()) {
    define("CODIGO_FORNECEDOR", q->Fields()[0]->Value());
    define("CODIGO_CLIENTE_FORNECEDOR", q->Fields()[0]->Value());
    define("RAZAO_SOCIAL_FORNECEDOR", q->Fields()[1]->Value());
    define("NOME_CLIENTE_FORNECEDOR", q->Fields()[1]->Value());
    // SpeedButton5Click later reads this entity id to list only the rural properties of the chosen
    // supplier.
    define("ID_ENTIDADE", q->Fields()[2]->Value());
  } else {
    limpa({"CODIGO_FORNECEDOR", "RAZAO_SOCIAL_FORNECEDOR"});
  }
}

void TF_NotasEntradaDetalhe::DBEdit5Exit(TObject*) {
  if (!EmEdicao()) return;
  Define(Campo("RAZAO_SOCIAL_EMPRESA"),
         BuscaValorCampo(QStringLiteral("TAVRO_FIS.Empresa"), QStringLiteral("Razao_Social"),
                         QStringLiteral("Codigo_Empresa"), QString(), Campo("CODIGO_EMPRESA")->AsInteger()));
}

void TF_NotasEntradaDetalhe::DBEdit28Exit(TObject*) {
  // Tabs, partner and key edit follow a new category; leaving the same one keeps them.
  const TField* cat = Campo("SEQUENCIAL_CATEGORIA_ENTRADA");
  // A missing field counts as empty text, so it equals a remembered category that is also empty
  // and nothing is refreshed.
  const QString atual = cat ? cat->AsString() : QString();
  if (atual == categoria_ao_entrar_) return;
  // The new category is remembered before the refresh. With "3" remembered and "7" in the field,
  // the calls below run once; the next exit with "7" stops at the check above.
  categoria_ao_entrar_ = atual;
  PoeEmEdicao();
  MostraFolders();
  Valida_UF_Destino();
  ExibeChaveAcesso();
}

void TF_NotasEntradaDetalhe::DBEdit52Exit(TObject*) {
  if (!EmEdicao()) return;
  const TField* t = Campo("SEQUENCIAL_TRANSPORTADORA");
  // Zero and empty are treated differently: a code of 0 leaves the carrier name as it stands, an
  // empty code clears it, and a code such as 12 is looked up.
  if (!Vazio(t) && t->AsFloat() == 0) return;
  Define(Campo("RAZAO_SOCIAL_TRANSPORTADORA"),
         Vazio(t) ? Null()
                  : BuscaValorCampo(QStringLiteral("TAVRO_VEN.TRANSPORTADORA"), QStringLiteral("RAZAO_SOCIAL"),
                                    QStringLiteral("SEQUENCIAL_TRANSPORTADORA"), QString(), t->Value()));
}

void TF_NotasEntradaDetalhe::DBEdit17Exit(TObject*) {
  // MainTable is tested for null first because its state is read through it.
  if (!MainTable || MainTable->State() != dsEdit) return;
  // The decision rests on the text in the control, and a text of blanks alone counts as empty. The
  // id, the description and the plate flag are all derived from the code, so they are reset
  // together, the flag to 0.
  if (DBEdit17->Text().trimmed().isEmpty()) {
    Define(Campo("ID_MODALIDADE_TRANSPORTE"), Null());
    Define(Campo("DESCRICAO_MODALIDADE_TRANSP"), QString());
    Define(Campo("UTILIZA_PLACA"), 0);
    return;
  }
  auto q = Consulta(QStringLiteral(
      "SELECT /*PRG# 6774*/ * FROM TAVRO_MAT.modalidade_transporte WHERE codigo_modalidade_transporte = "
      ":codigo_modalidade_transporte"));
  q->ParamByName(QStringLiteral("codigo_modalidade_transporte")).SetAsString(DBEdit17->Text());
  q->Open();
  if (q->IsEmpty()) Recusa(QStringLiteral("Modalidade de Transporte não encontrada!"), mtWarning, DBEdit17);
  // The flag is read once and used twice: it is stored in the record as it is, and it decides the
  // plate display, where only the value 1 passes true.
  const int placa = q->FieldByName(QStringLiteral("UTILIZA_PLACA"))->AsInteger();
  Define(Campo("ID_MODALIDADE_TRANSPORTE"), q->FieldByName(QStringLiteral("ID_MODALIDADE_TRANSPORTE"))->Value());
  Define(Campo("DESCRICAO_MODALIDADE_TRANSP"), q->FieldByName(QStringLiteral("DESCRICAO_MODALIDADE_TRANSP"))->Value());
  Define(Campo("UTILIZA_PLACA"), placa);
  ExibePlacaVeiculo(placa == 1);
}

namespace {
// Shared by both freight cities: ORIGEM_FRETE gives CID_ORIG_DESC and DESTINO_FRETE gives
// CID_DEST_DESC. A missing id field is searched as a null key instead of being dereferenced.
Variant NomeDaCidade(const TField* id) {
  return BuscaValorCampo(QStringLiteral("tavro_fin.cidade"), QStringLiteral("descricao"), QStringLiteral("id_cidade"),
                         QString(), id ? id->Value() : Null());
}
}  // namespace

void TF_NotasEntradaDetalhe::DBEdit19Exit(TObject*) {
  if (EmEdicao()) Define(Campo("CID_ORIG_DESC"), NomeDaCidade(Campo("ORIGEM_FRETE")));
}

void TF_NotasEntradaDetalhe::DBEdit22Exit(TObject*) {
  if (EmEdicao()) Define(Campo("CID_DEST_DESC"), NomeDaCidade(Campo("DESTINO_FRETE")));
}

void TF_NotasEntradaDetalhe::DBEdtModeloDocumentoExit(TObject*) {
  TField* modelo = Campo("CODIGO_MODELO_DOCUMENTO");
  // There are three outcomes: an empty model clears the description and the EFD id, a known one
  // fills both, and an unknown one clears both and is refused. Neither field keeps a value from an
  // earlier model.
  if (Vazio(modelo)) {
    Define(Campo("DESCRICAO_MODELO_DOCUMENTO"), QString());
    Define(Campo("ID_MODELO_DOCUMENTO_EFD"), Null());
  } else {
    auto q = Consulta(QStringLiteral(
        "SELECT /*PRG# 6774*/ Descricao, id_modelo_documento_efd FROM TAVRO_fis.modelo_documento_efd WHERE codigo = "
        ":codigo"));
    q->ParamByName(QStringLiteral("codigo")).SetAsString(modelo->AsString());
    q->Open();
    if (!q->IsEmpty()) {
      Define(Campo("DESCRICAO_MODELO_DOCUMENTO"), q->Fields()[0]->Value());
      Define(Campo("ID_MODELO_DOCUMENTO_EFD"), q->Fields()[1]->Value());
      ExibeNotaEnergiaEletrica();
    } else {
      Define(Campo("DESCRICAO_MODELO_DOCUMENTO"), QString());
      Define(Campo("ID_MODELO_DOCUMENTO_EFD"), Null());
      // The page is switched before Recusa is handed the edit, so TabSheet1 is already in front
      // when the refusal is raised.
      PageControl1->SetActivePage(TabSheet1);
      Recusa(QStringLiteral("Modelo do Documento inválido ou não cadastrado!"), mtWarning, DBEdtModeloDocumento);
    }
  }
  // This comes last so that the key display is refreshed after the model's id and description have
  // been written or cleared.
  ExibeChaveAcesso();
}

// ---------------------------------------------------------------- search buttons

namespace {
// A value chosen in a search goes into the field and the field's exit handler runs.
void Escolhido(TF_NotasEntradaDetalhe& f, TDBEdit* campo, const Variant& v) {
  // A null means that nothing was chosen. Returning before Edit keeps a cancelled search from
  // putting the record into edit state or erasing the present value.
  if (VarIsNull(v)) return;
  // A dataset accepts field values only while it edits or inserts. One that is merely browsing is
  // switched to edit, and a running insert is left as it is.
  if (F_NotasEntrada->Q_Nota_Entrada->State() != dsEdit && F_NotasEntrada->Q_Nota_Entrada->State() != dsInsert)
    F_NotasEntrada->Q_Nota_Entrada->Edit();
  // The target is the field the control is bound to, so one helper serves all the search buttons.
  // Rebinding an edit also changes where its search writes.
  F_NotasEntrada->Q_Nota_Entrada->FieldByName(campo->DataField())->SetValue(v);
  // Writing the field from code does not fire the exit event, so it is called by hand; otherwise
  // the names and ids derived from the code would stay those of the old value.
  if (campo->OnExit) campo->OnExit(campo);
  (void)f;
}

// The column number counts from 1: with "descricao, codigo" the code is column 2. The search form
// is shared, so text, column and word mode are all set on each call and nothing remains from the
// previous search. Word mode goes with statements that contain :wordsearch.
Variant Pesquisa(const QString& sql, int campo, bool palavra) {
  F_PesquisaGlobal->Query->SQL().SetText(sql);
  F_PesquisaGlobal->ResultField = campo;
  F_PesquisaGlobal->WordSearch = palavra;
  return F_PesquisaGlobal->Open();
}

}  // namespace

void TF_NotasEntradaDetalhe::b_fornecedorClick(TObject*) {
  Foca(DBEdit1);
  const bool cliente = ParceiroCliente(*this);
  SQL = cliente ? QStringLiteral("SELECT /*PRG# 6774*/ razao_social \"Razão Social\", codigo_cliente \"Código\", cgc "
                                 "\"CGC\", nome_fantazia \"Fantasia\" FROM TAVRO_FIN.Cliente")
                : QStringLiteral("SELECT /*PRG# 6774*/ razao_social \"Razão Social\", codigo_fornecedor \"Código\", cgc "
                                 "\"CGC\", nome_fantasia \"Fantasia\" FROM TAVRO_MAT.Fornecedor");
  // Column 3 is the CGC, not the code, because DBEdit1Exit finds the partner by CGC. Both
  // statements must keep the CGC in third place, since the same number serves customers and
  // suppliers.
  Escolhido(*this, DBEdit1, F_PesquisaGlobal5->Open(SQL, 3, 1, 1, pgWordSearch));
}

void TF_NotasEntradaDetalhe::b_empresaClick(TObject*) {
  Foca(DBEdit5);
  // The WHERE clause limits the list to companies for which permissao_empresa returns 1.
  SQL = QStringLiteral(
      "select /*PRG# 6774*/ codigo_empresa \"Código Empresa\", razao_social \"Razão Social\" from tavro_fis.empresa\n"
      " where tavro.permissao_empresa(empresa.codigo_empresa) = 1 ");
  Escolhido(*this, DBEdit5, Pesquisa(SQL, 1, false));
}

void TF_NotasEntradaDetalhe::b_categoriaClick(TObject*) {
  Foca(DBEdit28);
  // WHERE 1 = 1 is true for each row; it is there so that the text of kCategoriaPermitida can be
  // appended to an existing WHERE clause.
  SQL = QStringLiteral(
            "SELECT /*PRG# 6774*/ t.descricao \"Descrição\", t.sequencial_categoria_entrada \"Código\"\n"
            "  FROM TAVRO_MAT.Categoria_Nota_Entrada t WHERE 1 = 1") +
        kCategoriaPermitida;
  Escolhido(*this, DBEdit28, Pesquisa(SQL, 2, false));
}

void TF_NotasEntradaDetalhe::SpeedButton10Click(TObject*) {
  Foca(DBEdit52);
  SQL = QStringLiteral(
      "SELECT /*PRG# 6774*/ sequencial_transportadora \"Código\", Razao_Social \"Razão Social\" FROM "
      "tavro_ven.transportadora");
  Escolhido(*this, DBEdit52, F_PesquisaGlobal5->Open(SQL, 1, 2, 1, pgWordSearch));
}

void TF_NotasEntradaDetalhe::b_modalidadeClick(TObject*) {
  Foca(DBEdit17);
  SQL = QStringLiteral(
      "SELECT /*PRG# 6774*/ codigo_modalidade_transporte \"Código\", descricao_modalidade_transp \"Descrição\"\n"
      "  FROM TAVRO_MAT.MODALIDADE_TRANSPORTE WHERE descricao_modalidade_transp like :wordsearch");
  // The statement contains :wordsearch, hence word mode is on. Column 1 is the code that
  // DBEdit17Exit looks up.
  Result = Pesquisa(SQL, 1, true);
  Escolhido(*this, DBEdit17, Result);
}

void TF_NotasEntradaDetalhe::btnCidadeOrigemClick(TObject*) {
  Foca(DBEdit19);
  SQL = QStringLiteral("SELECT /*PRG# 6774*/ id_cidade \"Código\", Descricao \"Cidade\", UF FROM tavro_fin.cidade");
  Escolhido(*this, DBEdit19, F_PesquisaGlobal5->Open(SQL, 1, 2, 1, pgWordSearch));
}

void TF_NotasEntradaDetalhe::btnCidadeDestinoClick(TObject*) {
  Foca(DBEdit22);
  SQL = QStringLiteral("SELECT /*PRG# 6774*/ id_cidade \"Código\", Descricao \"Cidade\", UF FROM tavro_fin.cidade");
  Escolhido(*this, DBEdit22, F_PesquisaGlobal5->Open(SQL, 1, 2, 1, pgWordSearch));
}

void TF_NotasEntradaDetalhe::B_ModeloDocumentoClick(TObject*) {
  Foca(DBEdtModeloDocumento);
  SQL = QStringLiteral(
      "SELECT /*PRG# 6774*/ Codigo \"Código\", Descricao \"Descrição\"\n"
      "  FROM tavro_fis.modelo_documento_efd WHERE Descricao like :WordSearch");
  const Variant v = Pesquisa(SQL, 1, true);
  // The code is stored as text, which is also how DBEdtModeloDocumentoExit searches for it. Null
  // is passed on untouched, because VarToStr would turn it into an empty string and Escolhido
  // would take a cancelled search for a choice.
  Escolhido(*this, DBEdtModeloDocumento, VarIsNull(v) ? v : Variant(VarToStr(v)));
}

void TF_NotasEntradaDetalhe::SpeedButton5Click(TObject*) {
  Foca(DBEdit32);
  const TField* entidade = Campo("ID_ENTIDADE");
  // The entity id enters the statement as a formatted integer, so it needs no quotes. Without an
  // entity the condition becomes id_entidade = 0.
  SQL = QStringLiteral(
            "SELECT /*PRG# 6774*/ id_propriedade_rural \"Propriedade Rural\", descricao \"Descrição\", cep \"Cep\",\n"
            "       endereco || ' ' || numero \"Endereço\", telefone \"Telefone\"\n"
            "  FROM tavro_pec.propriedade_rural WHERE id_entidade = ") +
        QString::number(entidade ? entidade->AsInteger() : 0);
  const Variant v = F_PesquisaGlobal5->Open(SQL, 1, 2, 3, pgWordSearch);
  // The result is stored as a number. Null has to bypass the conversion: it would become 0, and
  // cancelling the search would then overwrite the property already entered.
  Escolhido(*this, DBEdit32, VarIsNull(v) ? v : Variant(StrToFloatDef(VarToStr(v), 0)));
}

void TF_NotasEntradaDetalhe::SpeedButton9Click(TObject*) {
  Foca(DBEdit51);
  SQL = QStringLiteral(
      "SELECT /*PRG# 6774*/ o.id_ordem_compra_gado \"Ordem Compra\", E.nome \"Pecuarista\"\n"
      "  FROM tavro_pec.ordem_compra_gado o, tavro_ven.entidade e\n"
      " WHERE e.id_entidade = o.id_entidade_proprietario AND o.situacao <> 'CA'");
  const TField* fornecedor = Campo("CODIGO_FORNECEDOR");
  // The supplier condition is optional. Supplier 12 adds "AND e.codigo_entidade = 12"; with no
  // supplier, or 0, the orders of all owners are listed.
  if (fornecedor && fornecedor->AsInteger() != 0)
    SQL += QStringLiteral("  AND e.codigo_entidade = ") + QString::number(fornecedor->AsInteger());
  Escolhido(*this, DBEdit51, F_PesquisaGlobal5->Open(SQL, 1, 1, 1, pgWordSearch));
}

void TF_NotasEntradaDetalhe::SpeedButton8Click(TObject*) {
  Foca(DBEdit50);
  SQL = QStringLiteral("SELECT /*PRG# 6774*/ descricao \"Descrição\", codigo_indice \"Código\" FROM TAVRO_FIN.indice");
  Escolhido(*this, DBEdit50, Pesquisa(SQL, 2, false));
}

namespace {
// The text of a company code for a statement; only digits reach the text.
QString EmpresaDaNota() {
  const TField* e = F_NotasEntrada->MainTable->FindField(QStringLiteral("CODIGO_EMPRESA"));
  // A missing or empty company becomes 0, so the statement remains valid SQL.
  return QString::number(e ? e->AsInteger() : 0);
}

// A typed code as the number the registers key on; a text that is no number finds nothing.
Variant Codigo(const TField* f) {
  // An empty field gives null, " 12 " gives the number 12, and "A1" is passed on as text.
  if (Vazio(f)) return Null();
  double d = 0;
  return TryStrToFloat(f->AsString().trimmed(), d) ? Variant(d) : Variant(f->AsString());
}
}  // namespace

void TF_NotasEntradaDetalhe::SpeedButton6Click(TObject*) {
  Foca(DBEdit46);
  // The inner SELECT is wrapped as X so that the condition added below can refer to the column by
  // its alias, x."Código", and can begin its own WHERE.
  SQL = QStringLiteral(
      "SELECT /*PRG# 6774*/ X.* FROM (SELECT descricao \"Descrição\", Codigo_Empenho \"Código\"\n"
      "                                 FROM TAVRO_ger.Empenho\n"
      "                                WHERE ativo = 1 AND tipo_empenho_financeiro = 1) X");
  if (plano_contas_unificado == 1) {
    const QString empresa = EmpresaDaNota();
    // With the unified chart of accounts, an entry is listed only if its code is also an account
    // without child accounts. For company 5 the account must belong to 5 or to a company that has
    // 5 as its branch. The parentheses around the OR matter: without them the child test would
    // bind to the second alternative alone.
    SQL += QStringLiteral(
               ", tavro_fis.conta_contabil cc\n"
               " WHERE x.\"Código\" = cc.conta\n"
               "   AND (cc.codigo_empresa = ") +
           empresa +
           QStringLiteral(
               "\n        OR cc.codigo_empresa IN (SELECT f.codigo_empresa FROM tavro_fis.filial f\n"
               "                                  WHERE f.codigo_empresa_filial = ") +
           empresa +
           QStringLiteral("))\n   AND tavro_fis.pkg_conta_contabil.possui_filhos(cc.codigo_conta_contabil) = 0");
  }
  Escolhido(*this, DBEdit46, Pesquisa(SQL, 2, false));
}

void TF_NotasEntradaDetalhe::SpeedButton7Click(TObject*) {
  Foca(DBEdit47);
  // This has to run first, because Q_ContaContabil is read below and must match the present
  // CODIGO_EMPENHO. It can also fill, clear or lock the cost object.
  if (plano_contas_unificado == 1) verifica_conta_contabil(StrToFloatDef(Campo("CODIGO_EMPENHO")->AsString(), 0));
  SQL = QStringLiteral(
      "SELECT /*PRG# 6774*/ descricao \"Descrição\", Codigo_Objeto_Custo \"Código\" FROM TAVRO_ger.Objeto_Custo\n"
      " WHERE Ativo = 1");
  // The list is narrowed only when the account has more than one cost object. With 3, just those
  // three are offered; with 0 or 1, or without an account, all active ones are.
  const bool daConta = plano_contas_unificado == 1 && !Q_ContaContabil->IsEmpty() &&
                       Q_ContaContabil->FieldByName(QStringLiteral("POSSUI_OBJETO_CUSTO"))->AsInteger() > 1;
  if (daConta)
    SQL += QStringLiteral(
        "\n   AND Codigo_Objeto_Custo IN (SELECT c.codigo_objeto_custo FROM tavro_fis.conta_contabil_objeto_custo c\n"
        "                                WHERE c.codigo_conta_contabil = :codigo_conta_contabil)");
  // Pesquisa is not used here because the parameter has to be set between assigning the text and
  // opening the search.
  F_PesquisaGlobal->Query->SQL().SetText(SQL);
  // The parameter exists only if the extra clause was added, so both steps depend on the same
  // flag.
  if (daConta)
    F_PesquisaGlobal->Query->ParamByName(QStringLiteral("codigo_conta_contabil"))
        .SetValue(Q_ContaContabil->FieldByName(QStringLiteral("CODIGO_CONTA_CONTABIL"))->Value());
  F_PesquisaGlobal->ResultField = 2;
  F_PesquisaGlobal->WordSearch = false;
  Escolhido(*this, DBEdit47, F_PesquisaGlobal->Open());
}

// ---------------------------------------------------------------- cost panel and other exits

void TF_NotasEntradaDetalhe::verifica_conta_contabil(double codigo_empenho) {
  // The query is closed before its parameters change, so that Open runs it again with the new code
  // and company instead of keeping the old rows.
  Q_ContaContabil->Close();
  Q_ContaContabil->ParamByName(QStringLiteral("codigo_empenho")).SetAsFloat(codigo_empenho);
  const TField* empresa = F_NotasEntrada->MainTable->FindField(QStringLiteral("CODIGO_EMPRESA"));
  Q_ContaContabil->ParamByName(QStringLiteral("codigo_empresa")).SetValue(empresa ? empresa->Value() : Null());
  Q_ContaContabil->Open();
  // The record is put into edit before the branches below write the cost object fields.
  PoeEmEdicao();
  const bool conta = !Q_ContaContabil->IsEmpty();
  // When no account is found both counts are 0, which leads to the last branch: the cost object is
  // cleared and locked.
  const int centro = conta ? Q_ContaContabil->FieldByName(QStringLiteral("POSSUI_CENTRO_CUSTO"))->AsInteger() : 0;
  const int objetos = conta ? Q_ContaContabil->FieldByName(QStringLiteral("POSSUI_OBJETO_CUSTO"))->AsInteger() : 0;
  // The search button and the edit are switched together, so a locked cost object can be neither
  // typed nor chosen.
  const auto trava = [this](bool livre) {
    SpeedButton7->SetEnabled(livre);
    DBEdit47->SetReadOnly(!livre);
  };
  // Counts 1 and 1 leave a single possible cost object, which is filled in and locked. Counts 1
  // and 3 open the field and keep its present value. A centre count of 0 clears the field and
  // locks it.
  if (centro == 1 && objetos == 1) {
    Define(Campo("CODIGO_OBJETO_CUSTO"), Q_ContaContabil->FieldByName(QStringLiteral("CODIGO_OBJETO_CUSTO"))->Value());
    Define(Campo("DESCRICAO_OBJETO_CUSTO"), Q_ContaContabil->FieldByName(QStringLiteral("DESCRICAO"))->Value());
    trava(false);
  } else if (centro != 0) {
    trava(true);
  } else {
    Define(Campo("CODIGO_OBJETO_CUSTO"), Null());
    Define(Campo("DESCRICAO_OBJETO_CUSTO"), Null());
    trava(false);
  }
}

void TF_NotasEntradaDetalhe::DBEdit32Exit(TObject*) {
  if (!EmEdicao()) return;
  const TField* id = Campo("ID_PROPRIEDADE_RURAL");
  // An empty or zero id ends the handler, and the property name stays as it was.
  if (Vazio(id) || id->AsFloat() == 0) return;
  const Variant nome = BuscaValorCampo(QStringLiteral("TAVRO_PEC.PROPRIEDADE_RURAL"), QStringLiteral("DESCRICAO"),
                                       QStringLiteral("ID_PROPRIEDADE_RURAL"), QString(), id->AsFloat());
  Define(Campo("PROPRIEDADE_RURAL"), VarIsNull(nome) ? nome : Variant(VarToStr(nome)));
}

void TF_NotasEntradaDetalhe::DBEdit50Exit(TObject*) {
  if (!EmEdicao()) return;
  Define(Campo("DESCRICAO_INDICE"), BuscaValorCampo(QStringLiteral("tavro_fin.indice"), QStringLiteral("descricao"),
                                                    QStringLiteral("codigo_indice"), QString(),
                                                    Codigo(Campo("CODIGO_INDICE"))));
}

void TF_NotasEntradaDetalhe::DBEdit46Exit(TObject*) {
  if (!EmEdicao()) return;
  const TField* empenho = Campo("CODIGO_EMPENHO");
  // The description is refreshed before the check for empty text, so it is looked up again even
  // when the code has just been erased.
  Define(Campo("DESCRICAO_EMPENHO"), BuscaValorCampo(QStringLiteral("TAVRO_ger.Empenho"), QStringLiteral("Descricao"),
                                                     QStringLiteral("Codigo_Empenho"), QString(), Codigo(empenho)));
  if (DBEdit46->Text().trimmed().isEmpty()) return;
  // The cost panel is adjusted before the two checks below, so it already reflects the typed code
  // when one of them refuses it. A code that is no number is passed as 0.
  if (plano_contas_unificado == 1) verifica_conta_contabil(StrToFloatDef(empenho->AsString(), 0));
  auto q = Consulta(QStringLiteral(
      "Select /*PRG# 6774*/ ativo, tipo_empenho_financeiro from tavro_ger.empenho Where codigo_empenho = :codigo_empenho"));
  q->ParamByName(QStringLiteral("codigo_empenho")).SetValue(Codigo(empenho));
  q->Open();
  if (q->IsEmpty()) return;
  // The inactive flag is tested before the financial one, so a code failing both is first reported
  // as inactive. An empty flag reads as 0 and is refused too.
  if (q->Fields()[0]->AsInteger() == 0) Recusa(QStringLiteral("Empenho Desativado!!"), mtWarning, DBEdit46);
  if (q->Fields()[1]->AsInteger() == 0)
    Recusa(QStringLiteral("Empenho não ativado para Financeiro!!"), mtWarning, DBEdit46);
}

void TF_NotasEntradaDetalhe::DBEdit47Exit(TObject*) {
  if (!EmEdicao()) return;
  const TField* objeto = Campo("CODIGO_OBJETO_CUSTO");
  Define(Campo("DESCRICAO_OBJETO_CUSTO"),
         BuscaValorCampo(QStringLiteral("TAVRO_GER.Objeto_Custo"), QStringLiteral("Descricao"),
                         QStringLiteral("Codigo_Objeto_Custo"), QString(), Codigo(objeto)));
  if (DBEdit47->Text().trimmed().isEmpty()) return;
  auto q = Consulta(QStringLiteral(
      "SELECT /*PRG# 6774*/ ativo from TAVRO_ger.objeto_custo where codigo_objeto_custo = :codigo_objeto_custo"));
  q->ParamByName(QStringLiteral("codigo_objeto_custo")).SetValue(Codigo(objeto));
  q->Open();
  // A code without a row is refused just like an inactive one. The empty test must come first,
  // since there is no row to read the flag from otherwise.
  if (q->IsEmpty() || q->Fields()[0]->AsInteger() == 0)
    Recusa(QStringLiteral("Objeto de Custo não esta Ativo!!"), mtWarning, DBEdit47);
}

void TF_NotasEntradaDetalhe::DBETimbradoExit(TObject*) {
  if (!EmEdicao()) return;
  const TField* numero = Campo("NUMERO_TIMBRADO");
  // The control id and the expiry date belong to the number, so both are cleared when it is
  // removed.
  if (!numero || numero->IsNull()) {
    Define(Campo("ID_CONTROLE_TIMBRADO"), Null());
    Define(Campo("DATA_VALIDADE"), Null());
    return;
  }
  auto q = Consulta(QStringLiteral(
      "SELECT /*PRG# 6774*/ c.id_controle_timbrado, c.numero_timbrado, c.data_validade FROM tavro_fis.controle_timbrado c "
      "WHERE c.codigo_fornecedor = :codigo_fornecedor AND c.numero_timbrado = :numero_timbrado"));
  const TField* fornecedor = Campo("CODIGO_FORNECEDOR");
  // The number is searched within the supplier, so another supplier's equal number does not match.
  // With no supplier the parameter is null, and since SQL equality with null is never true, the
  // number is refused as not registered.
  q->ParamByName(QStringLiteral("codigo_fornecedor")).SetValue(fornecedor ? fornecedor->Value() : Null());
  q->ParamByName(QStringLiteral("numero_timbrado")).SetAsString(numero->AsString());
  q->Open();
  if (q->IsEmpty())
    Recusa(QStringLiteral("Número Timbrado inválido ou não cadastrado! Por favor, verifique!"), mtError, DBETimbrado);
  // Columns are taken by position: 0 is the control id and 2 the expiry date. Column 1 repeats the
  // number the user typed and is not written back.
  Define(Campo("ID_CONTROLE_TIMBRADO"), q->Fields()[0]->Value());
  Define(Campo("DATA_VALIDADE"), q->Fields()[2]->Value());
}

