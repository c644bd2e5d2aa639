/*
 * Prints or previews the documents that go with the CT-e's listed under clause key 16: contracts,
 * declarations, freight letters and trip refuelling. Showing the form runs the list query and
 * enables the boxes of the kinds found; a button press then checks the state of the listed CT-e's
 * and walks the ticked rows. For a contract or declaration, the row's CT-e goes into key 17, the
 * model's statements become linked master and detail queries, and either the report engine or the
 * office program fills the model with them. The queries, data sources, row sources and report live
 * in one private structure and are released after every row, dependants first. Freight letters and
 * refuelling are handed to operations supplied by whoever opens the form.
 */
#include "module/printing/U_eDocImpressaoDocumentos.h"

#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <map>

#include "module/framework/U_Preview.h"
#include "module/framework/U_TAVRO.h"
#include "module/printing/U_ImprimeDocumento_p.h"
#include "module/printing/U_Printing_p.h"
#include "platform/data/DBTables.h"
#include "platform/files/Folders.h"
#include "platform/files/OfficeFill.h"
#include "platform/report/Layout.h"
#include "platform/report/LayoutJson.h"
#include "platform/report/Printers.h"
#include "platform/report/Render.h"
#include "platform/report/Report.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"

// Set by MostraDocumentosCTe for the life of its dialog and put back to null by the form's
// destructor.
TF_eDocImpressaoDocumentos* F_eDocImpressaoDocumentos = nullptr;

namespace {

using imprimedoc::EditorOffice;
using imprimedoc::kAdvertencia;
using printing::Controle;

// One row per document of the CT-e under key 16: the contract with the subcontracted carrier
// (the company's contract model, for a subcontracted trip), the declaration of the taker's
// carrier model, the freight letter, the trip's refuelling. A subcontracted carrier with the
// tax number of one of the companies is the company's own fleet: no contract and no letter.
const char* const kSqlReports =
    "SELECT M.ID_MODELO_DOCUMENTO, 'CO' TIPO, M.NOME_ARQUIVO || '-' || C.ID_CTE NOME_ARQUIVO, M.MODELO,\n"
    "       M.TIPO TIPO_DOCUMENTO, C.ID_CTE, C.SITUACAO, C.FORMA_EMISSAO, C.NUMERO_DOCUMENTO\n"
    "  FROM TAVRO_FIS.CTE C, TAVRO_FIS.CTE_VIAGEM_PEDIDO VP, TAVRO_FIS.CTE_VIAGEM VI, TAVRO_VEN.PARAMETROS PA,\n"
    "       TAVRO.MODELO_DOCUMENTO M, TAVRO.GRUPO_DOCUMENTO_PASTA GP, TAVRO.GRUPO_DOCUMENTO_USUARIO GU\n"
    " WHERE C.ID_CTE IN (SELECT CL.NUMERO FROM TAVRO.CLAUSULA_IN CL WHERE CL.CHAVE = 16)\n"
    "   AND VP.ID_CTE = C.ID_CTE\n"
    "   AND VI.ID_CTE_VIAGEM = VP.ID_CTE_VIAGEM\n"
    "   AND NVL(VI.SUBCONTRATACAO,0) = 1\n"
    "   AND C.TIPO_CTE IN (0, 3)\n"
    "   AND PA.CODIGO_EMPRESA = C.CODIGO_EMPRESA\n"
    "   AND M.ID_MODELO_DOCUMENTO = PA.ID_MODELO_DOCUMENTO_CONTRATO\n"
    "   AND GP.ID_GRUPO_DOCUMENTO_PASTA = M.ID_GRUPO_DOCUMENTO_PASTA\n"
    "   AND GU.ID_GRUPO_DOCUMENTO = GP.ID_GRUPO_DOCUMENTO\n"
    "   AND GU.USUARIO = TRIM(USER)\n"
    "   AND NOT EXISTS (SELECT 1 FROM TAVRO_VEN.TRANSPORTADORA T, TAVRO_FIS.EMPRESA E\n"
    "                    WHERE T.ID_ENTIDADE = C.SUBCONTRATADO_ID_ENTIDADE\n"
    "                      AND TAVRO.SO_NUMERO(E.CGC) = TAVRO.SO_NUMERO(T.CPF_CNPJ))\n"
    "UNION ALL\n"
    "SELECT M.ID_MODELO_DOCUMENTO, 'DE' TIPO, M.NOME_ARQUIVO || '-' || C.ID_CTE NOME_ARQUIVO, M.MODELO,\n"
    "       M.TIPO TIPO_DOCUMENTO, C.ID_CTE, C.SITUACAO, C.FORMA_EMISSAO, C.NUMERO_DOCUMENTO\n"
    "  FROM TAVRO_FIS.CTE C, TAVRO_VEN.DOCUMENTOS_TRANSPORTADORA DT,\n"
    "       TAVRO.MODELO_DOCUMENTO M, TAVRO.GRUPO_DOCUMENTO_PASTA GP, TAVRO.GRUPO_DOCUMENTO_USUARIO GU\n"
    " WHERE C.ID_CTE IN (SELECT CL.NUMERO FROM TAVRO.CLAUSULA_IN CL WHERE CL.CHAVE = 16)\n"
    "   AND C.TIPO_CTE IN (0, 3)\n"
    "   AND NOT EXISTS (SELECT 1 FROM TAVRO_FIS.CTE S WHERE S.ID_CTE_SUBSTITUIDO = C.ID_CTE)\n"
    "   AND DT.CODIGO_EMPRESA = C.CODIGO_EMPRESA\n"
    "   AND DT.ID_ENTIDADE = DECODE(C.TOMADOR_PAPEL, 0, C.ID_REMETENTE, 1, C.ID_EXPEDIDOR, 2, C.ID_RECEBEDOR,\n"
    "                               3, C.ID_DESTINATARIO, 4, C.ID_TOMADOR)\n"
    "   AND M.ID_MODELO_DOCUMENTO = DT.ID_MODELO_DOCUMENTO\n"
    "   AND GP.ID_GRUPO_DOCUMENTO_PASTA = M.ID_GRUPO_DOCUMENTO_PASTA\n"
    "   AND GU.ID_GRUPO_DOCUMENTO = GP.ID_GRUPO_DOCUMENTO\n"
    "   AND GU.USUARIO = TRIM(USER)\n"
    "UNION ALL\n"
    "SELECT 0 ID_MODELO_DOCUMENTO, 'CA' TIPO, NULL NOME_ARQUIVO, NULL MODELO,\n"
    "       NULL TIPO_DOCUMENTO, C.ID_CTE, C.SITUACAO, C.FORMA_EMISSAO, C.NUMERO_DOCUMENTO\n"
    "  FROM TAVRO_FIS.CTE C\n"
    " WHERE C.ID_CTE IN (SELECT CL.NUMERO FROM TAVRO.CLAUSULA_IN CL WHERE CL.CHAVE = 16)\n"
    "   AND EXISTS (SELECT 1 FROM TAVRO_FIS.CTE_CARTA_FRETE F WHERE F.ID_CTE = C.ID_CTE)\n"
    "   AND C.TIPO_CTE IN (0, 3)\n"
    "   AND NOT EXISTS (SELECT 1 FROM TAVRO_VEN.TRANSPORTADORA T, TAVRO_FIS.EMPRESA E\n"
    "                    WHERE T.ID_ENTIDADE = C.SUBCONTRATADO_ID_ENTIDADE\n"
    "                      AND TAVRO.SO_NUMERO(E.CGC) = TAVRO.SO_NUMERO(T.CPF_CNPJ))\n"
    "UNION ALL\n"
    "SELECT 0 ID_MODELO_DOCUMENTO, 'AB' TIPO, NULL NOME_ARQUIVO, NULL MODELO,\n"
    "       NULL TIPO_DOCUMENTO, C.ID_CTE, C.SITUACAO, C.FORMA_EMISSAO, C.NUMERO_DOCUMENTO\n"
    "  FROM TAVRO_FIS.CTE C\n"
    " WHERE C.ID_CTE IN (SELECT CL.NUMERO FROM TAVRO.CLAUSULA_IN CL WHERE CL.CHAVE = 16)\n"
    "   AND EXISTS (SELECT 1 FROM TAVRO_FIS.CTE_VIAGEM_ABASTECIMENTO A\n"
    "                WHERE A.ID_CTE_VIAGEM = " PRINTING_SQL_VIAGEM_DO_CTE ")\n"
    " ORDER BY ID_CTE, TIPO";

// Upper-casing the whole key makes lookups ignore case: "RBspd_" and "Itens" give "RBSPD_ITENS",
// the form Consulta also searches for.
QString ChaveImpressaoDocumentos(const QString& prefixo, const QString& nome) { return (prefixo + nome).toUpper(); }

QString TextoImpressaoDocumentos(TQuery& q, const char* campo) { return q.FieldByName(QLatin1String(campo))->AsString(); }

// The row's template file: the CT-e's id (the row's "-" + id) goes before the extension, so
// each CT-e has its own file and the office program still knows the format.
QString ArquivoDoCTe(const QString& nomeArquivo, int idCte) {
  // The list query ends the file name with this suffix, after any extension. For CT-e 123,
  // "contrato.doc-123" is cut to "contrato.doc" and returned as "contrato-123.doc".
  const QString sufixo = u'-' + QString::number(idCte);
  QString base = nomeArquivo.endsWith(sufixo) ? nomeArquivo.left(nomeArquivo.size() - sufixo.size()) : nomeArquivo;
  const QFileInfo fi(base);
  // Without an extension the suffix simply goes back to the end: "contrato-123" stays
  // "contrato-123".
  if (fi.suffix().isEmpty()) return base + sufixo;
  // completeBaseName keeps everything before the last dot, so "a.b.doc" becomes "a.b-123.doc"; a
  // folder in the name is dropped.
  return fi.completeBaseName() + sufixo + u'.' + fi.suffix();
}

}  // namespace

// Owns what the form makes at run time. The maps hand out raw pointers to one another's objects,
// so the order of release matters: report, row sources, data sources, queries.
struct TF_eDocImpressaoDocumentos::Proprios {
  TQuery ppQ_Reports;
  TDataSource ppDS_Reports;
  TGerenciador gerenciador;
  EditorOffice editor;
  // "RBspd_" / "RBds_" / "RBpp_" + NOME, upper-case keys.
  std::map<QString, std::unique_ptr<TQuery>> consultas;
  std::map<QString, std::unique_ptr<TDataSource>> fontes;
  // Filled for report models alone; each row source is built on a query of the map consultas and
  // must go before it.
  std::map<QString, std::unique_ptr<rpt::RowSource>> pipelines;
  // Its design holds raw pointers into pipelines, so it is released before them.
  std::unique_ptr<TppReport> relatorio;
  // What one button press reads once: each model's statements, each master's details.
  std::map<int, std::vector<imprimedoc::Comando>> comandos;
  // Detail names by upper-case master name, kept so that moving a master does not query the
  // database for them at every row.
  std::map<QString, QStringList> detalhes;
  // Reads a model's statements at the first request and keeps them. The reference stays valid
  // while other models are added, because map nodes do not move, but not past the clear at the
  // next button press.
  const std::vector<imprimedoc::Comando>& Comandos(int modelo) {
    auto it = comandos.find(modelo);
    if (it == comandos.end()) it = comandos.emplace(modelo, imprimedoc::Comandos(modelo)).first;
    return it->second;
  }
};

TF_eDocImpressaoDocumentos::TF_eDocImpressaoDocumentos(TComponent* AOwner, TGerenciador Gerenciador)
    : TF_Print_Form5(AOwner), p_(std::make_unique<Proprios>()) {
  SetName(QStringLiteral("F_eDocImpressaoDocumentos"));
  SetCaption(QStringLiteral("Impressão de Documentos"));
  SetBounds(0, 0, 380, 200);
  p_->gerenciador = std::move(Gerenciador);
  // The wait is a replaceable callable that goes to the printing of the PDFs. A negative time
  // counts as zero, since the unsigned conversion would turn it into an enormous wait.
  Aguardar = [](int ms) { QThread::msleep(static_cast<unsigned long>(std::max(ms, 0))); };
  // The public pointer refers to a query held by the private structure, so it must not be deleted.
  ppQ_Reports = &p_->ppQ_Reports;
  ppQ_Reports->SetName(QStringLiteral("ppQ_Reports"));
  ppQ_Reports->SetDatabaseName(QStringLiteral("Data_Base"));
  ppQ_Reports->SQL().SetText(QLatin1String(kSqlReports));
  p_->ppDS_Reports.SetDataSet(ppQ_Reports);

  auto* painel = Controle<TPanel>(this, this, "Panel1", 0, 0, 380, 130);
  painel->SetAlign(alClient);
  painel->SetCaption({});
  auto* grupo = Controle<TGroupBox>(this, painel, "gbDocumentos", 10, 6, 356, 116);
  grupo->SetCaption(QStringLiteral("Documentos"));
  chkContrato = Controle<TCheckBox>(this, grupo, "chkContrato", 14, 22, 330, 19);
  chkContrato->SetCaption(QStringLiteral("Contrato Prestação Serviço"));
  chkDeclaracao = Controle<TCheckBox>(this, grupo, "chkDeclaracao", 14, 44, 330, 19);
  chkDeclaracao->SetCaption(QStringLiteral("Declaração"));
  chkCartaFrete = Controle<TCheckBox>(this, grupo, "chkCartaFrete", 14, 66, 330, 19);
  chkCartaFrete->SetCaption(QStringLiteral("Carta Frete"));
  chkAbastecimento = Controle<TCheckBox>(this, grupo, "chkAbastecimento", 14, 88, 330, 19);
  chkAbastecimento->SetCaption(QStringLiteral("Abastecimento Viagem"));

  B_Visualiza->OnClick = [this](TObject* s) { B_VisualizaClick(s); };
  // Both buttons share one handler, which tells them apart by its Sender.
  B_Imprime->OnClick = [this](TObject* s) { B_VisualizaClick(s); };
  // Comes last, when the controls, the list query and the button handlers are in place.
  DoCreate();
}

TF_eDocImpressaoDocumentos::~TF_eDocImpressaoDocumentos() {
  FormDestroy(this);
  // Dependants go first: the report reads the row sources, and these and the data sources refer to
  // the queries.
  p_->relatorio.reset();
  p_->pipelines.clear();
  p_->fontes.clear();
  p_->consultas.clear();
  // An exception leaving a destructor would end the program, so a failure to close the office
  // program is dropped.
  try {
    p_->editor.Fecha();
  } catch (...) {
  }
  // Cleared only when it points at this form, so destroying one instance leaves another's
  // registration alone.
  if (F_eDocImpressaoDocumentos == this) F_eDocImpressaoDocumentos = nullptr;
}

void TF_eDocImpressaoDocumentos::FormCreate(TObject* Sender) {
  TF_Print_Form5::FormCreate(Sender);
  // The user's own temporary folder: nothing planted under a template's name is written through.
  DiretorioTemp = PrivateTempDirectory();
}

void TF_eDocImpressaoDocumentos::FormDestroy(TObject*) {}

// Key 16 must hold the CT-e's before the form is shown, because the list is read here. Closing
// first makes a second showing read it again.
void TF_eDocImpressaoDocumentos::FormShow(TObject* Sender) {
  TF_Print_Form5::FormShow(Sender);
  ppQ_Reports->Close();
  ppQ_Reports->Open();
  // The kinds start disabled, and a row of a kind enables and ticks its box, so the user cannot
  // newly tick a kind that has no document.
  for (TCheckBox* c : {chkCartaFrete, chkAbastecimento, chkContrato, chkDeclaracao}) c->SetEnabled(false);
  for (ppQ_Reports->First(); !ppQ_Reports->Eof(); ppQ_Reports->Next()) {
    const QString tipo = TextoImpressaoDocumentos(*ppQ_Reports, "TIPO");
    // The codes are the TIPO literals of the list query; a new kind there needs a branch here, or
    // its rows are passed over.
    TCheckBox* c = tipo == u"CO"   ? chkContrato
                   : tipo == u"DE" ? chkDeclaracao
                   : tipo == u"CA" ? chkCartaFrete
                   : tipo == u"AB" ? chkAbastecimento
                                   : nullptr;
    if (!c) continue;
    c->SetEnabled(true);
    c->SetChecked(true);
  }
  // The value "NENHUM" stands for no office program; documento and editor both test for it.
  Software = p_->editor.Detecta();
}

// ---------------------------------------------------------------- the model's datasets

TQuery* TF_eDocImpressaoDocumentos::Consulta(const QString& nome) const {
  // Returns null for a name that has not been made, and the callers test for it. The query still
  // belongs to the map and dies in LiberaConsultas.
  auto it = p_->consultas.find(nome.toUpper());
  return it == p_->consultas.end() ? nullptr : it->second.get();
}

// Builds and links the model's queries without opening them. Motor "R" adds a row source per
// statement for the report engine; the office path passes "D" and reads the queries directly.
void TF_eDocImpressaoDocumentos::CriaConsultas(const QString& Motor, int Id) {
  // Main statements come first, so a detail finds its master made.
  for (const imprimedoc::Comando& c : p_->Comandos(Id)) {
    auto q = std::make_unique<TQuery>();
    q->SetName(QStringLiteral("RBspd_") + c.nome);
    q->SetDatabaseName(QStringLiteral("data_base"));
    q->SQL().SetText(c.sql);
    // The handlers below need the address after q has been moved into the map; moving the
    // unique_ptr does not move the query itself.
    TQuery* bruto = q.get();
    TQuery* mestre = c.master.isEmpty() ? nullptr : Consulta(QStringLiteral("RBspd_") + c.master);
    if (c.master.isEmpty()) {
      // Copied because the handler outlives this loop and must not depend on the cached statement.
      const QString nome = c.nome;
      bruto->AfterScroll = [this, bruto, nome](TDataSet*) { refrescaDetalhes(*bruto, nome); };
    } else if (mestre) {
      // The detail follows its master's row (its master source).
      bruto->BeforeOpen = [bruto, mestre](TDataSet*) {
        // With the master closed there is no row to read, so the parameters keep their values.
        // Otherwise a parameter takes the master's field of the same name, and one without such a
        // field is left as it is.
        if (!mestre->Active()) return;
        for (TParam& p : bruto->Params())
          if (TField* f = mestre->FindField(p.Name())) p.AssignField(f);
      };
    }
    p_->consultas[ChaveImpressaoDocumentos(QStringLiteral("RBspd_"), c.nome)] = std::move(q);
    auto ds = std::make_unique<TDataSource>();
    ds->SetDataSet(bruto);
    p_->fontes[ChaveImpressaoDocumentos(QStringLiteral("RBds_"), c.nome)] = std::move(ds);
    if (Motor == QLatin1String("R"))
      p_->pipelines[ChaveImpressaoDocumentos(QStringLiteral("RBpp_"), c.nome)] = imprimedoc::NovaFonteConsulta(*bruto, mestre);
  }
}

// After a main statement moves: the statements whose master has its name (over all models)
// are opened when closed and read again for the new row; their errors are ignored.
void TF_eDocImpressaoDocumentos::refrescaDetalhes(TQuery& mestre, const QString& nome) {
  try {
    auto it = p_->detalhes.find(nome.toUpper());
    // The names are read once per master and button press; an empty result is kept too, so a main
    // statement without details is not looked up again.
    if (it == p_->detalhes.end()) {
      TQuery q;
      q.SetDatabaseName(QStringLiteral("Data_Base"));
      q.SQL().SetText(QStringLiteral(
          "SELECT DISTINCT Q.NOME\n"
          "  FROM TAVRO.MODELO_DOCUMENTO_QUERY Q, TAVRO.MODELO_DOCUMENTO_QUERY M\n"
          " WHERE M.ID_MODELO_DOCUMENTO_QUERY = Q.ID_QUERY_MASTER\n"
          "   AND NVL(Q.PESQUISA,0) = 0\n"
          "   AND UPPER(M.NOME) = UPPER(:NOME)"));
      q.ParamByName(QStringLiteral("NOME")).SetAsString(nome);
      q.Open();
      QStringList nomes;
      for (; !q.Eof(); q.Next()) nomes << q.Fields().Fields(0)->AsString();
      it = p_->detalhes.emplace(nome.toUpper(), nomes).first;
    }
    for (const QString& n : it->second) {
      // Caught per detail, so one failing statement does not keep the others from being read.
      // EAbort is passed on, as it signals a cancelled operation rather than an error.
      try {
        TQuery* detalhe = Consulta(QStringLiteral("RBspd_") + n);
        // The names come from all models, so some may belong to a model whose queries are not made
        // now.
        if (!detalhe) continue;
        // The master's values must be in place before the detail opens, or it would be read for
        // the wrong row.
        imprimedoc::VinculaMestre(*detalhe, mestre);
        detalhe->Open();
      } catch (const EAbort&) {
        throw;
      } catch (const std::exception&) {
      }
    }
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception&) {
  }
}

// Can run before anything was made, because erasing a missing key does nothing. Within a statement
// the row source and data source go before the query they refer to.
void TF_eDocImpressaoDocumentos::LiberaConsultas(int Id) {
  p_->relatorio.reset();  // its design reads the row sources released below
  for (const imprimedoc::Comando& c : p_->Comandos(Id)) {
    p_->pipelines.erase(ChaveImpressaoDocumentos(QStringLiteral("RBpp_"), c.nome));
    p_->fontes.erase(ChaveImpressaoDocumentos(QStringLiteral("RBds_"), c.nome));
    p_->consultas.erase(ChaveImpressaoDocumentos(QStringLiteral("RBspd_"), c.nome));
  }
}

// ---------------------------------------------------------------- the buttons

void TF_eDocImpressaoDocumentos::B_VisualizaClick(TObject* Sender) {
  TF_Print_Form5::B_VisualizaClick(Sender);
  const bool imprimir = Sender == B_Imprime;
  // Dropping both caches makes a change to the models' statements count from the next press,
  // without reopening the form.
  p_->comandos.clear();
  p_->detalhes.clear();
  if (!chkContrato->Checked() && !chkDeclaracao->Checked() && !chkCartaFrete->Checked() && !chkAbastecimento->Checked()) {
    MessageDlg(QStringLiteral("É Necessário Informar um Tipo de Documento!"), mtWarning, mbOK);
    return;
  }
  // A CT-e of normal emission prints only authorised; one in contingency whatever its state.
  for (ppQ_Reports->First(); !ppQ_Reports->Eof(); ppQ_Reports->Next()) {
    // Runs over the whole list before any output, so a single failing row stops everything, even
    // if its kind is not ticked. With FORMA_EMISSAO 1 a SITUACAO other than "A" is refused; with
    // another value it passes.
    if (TextoImpressaoDocumentos(*ppQ_Reports, "SITUACAO") != u"A" && ppQ_Reports->FieldByName(QStringLiteral("FORMA_EMISSAO"))->AsInteger() == 1) {
      MessageDlg(QStringLiteral("O CT-e ") + TextoImpressaoDocumentos(*ppQ_Reports, "NUMERO_DOCUMENTO") +
                     QStringLiteral(" Não esta com situação Autorizada! Por favor Verifique."),
                 mtWarning, mbOK);
      return;
    }
  }
  // Contracts and declarations share one run and therefore one session of the office program;
  // documento picks out the ticked kinds.
  if (chkContrato->Checked() || chkDeclaracao->Checked()) documento(imprimir);
  if (chkCartaFrete->Checked()) {
    p_->gerenciador.imprimeCartaFrete(imprimir);
  }
  if (chkAbastecimento->Checked()) {
    p_->gerenciador.previewAbastecimentoViagem(imprimir);
  }
  imprimedoc::Concluido();
}

// The contract and declaration rows ticked, one document per row.
void TF_eDocImpressaoDocumentos::documento(bool imprimir) {
  // The count and the file lists describe a single run, so leftovers of an earlier press must not
  // be opened again.
  cont = 0;
  DocOpenOffice.clear();
  UltimoPdf.clear();
  if (Software != QLatin1String("NENHUM")) p_->editor.Inicia();
  // Closes the office program when a printing run ends, also by an exception. After a preview it
  // stays open, since the user is still working in the documents. Errors are dropped because the
  // destructor may run while another exception is passing.
  struct Fecha {
    EditorOffice& e;
    bool imprimir;
    ~Fecha() {
      if (!imprimir) return;
      try {
        e.Fecha();
      } catch (...) {
      }
    }
  } fecha{p_->editor, imprimir};
  for (ppQ_Reports->First(); !ppQ_Reports->Eof(); ppQ_Reports->Next()) {
    const QString tipo = TextoImpressaoDocumentos(*ppQ_Reports, "TIPO");
    if (!(tipo == u"CO" && chkContrato->Checked()) && !(tipo == u"DE" && chkDeclaracao->Checked())) continue;
    const int modelo = ppQ_Reports->FieldByName(QStringLiteral("ID_MODELO_DOCUMENTO"))->AsInteger();
    QString tipoDocumento;
    int idCte = 0;
    try {
      idCte = ppQ_Reports->FieldByName(QStringLiteral("ID_CTE"))->AsInteger();
      // Emptied before the insert so that key 17 holds this one CT-e. The list itself depends on
      // key 16, which stays untouched.
      LimpaClausulaIn(17);
      InsereClausulaIn(17, Variant(idCte));
      // Counted after the insert, so a row whose CT-e could not be set is left out of the count.
      ++cont;
      tipoDocumento = TextoImpressaoDocumentos(*ppQ_Reports, "TIPO_DOCUMENTO");
    } catch (const EAbort&) {
      throw;
    } catch (const std::exception&) {
      // Key 17 does not hold this CT-e: its document would be another's, so the run goes on
      // with the next row.
      Application->MessageBox(QStringLiteral("Problemas ao buscar o modelo. Verifique o cadastro de modelos!"), kAdvertencia,
                              MB_OK | MB_ICONERROR);
      continue;
    }
    // Releases the model's queries at the end of the row, whether it succeeds, returns early or
    // throws. Two rows may use the same model, and the second needs fresh queries for its own
    // CT-e.
    struct Libera {
      TF_eDocImpressaoDocumentos& f;
      int modelo;
      ~Libera() {
        try {
          f.LiberaConsultas(modelo);
        } catch (...) {
        }
      }
    } libera{*this, modelo};
    LiberaConsultas(modelo);
    // Only "R" goes to the report engine; any other type, an empty one included, is treated as an
    // office document.
    if (tipoDocumento == u"R") relatorio(imprimir, modelo);
    else editor(imprimir, idCte);
  }
  // The list is empty when the run had just report models or no office document could be filled;
  // there is then nothing to open.
  if (imprimir || DocOpenOffice.isEmpty()) return;
  // The run's filled documents left open together in the office program, for the user to
  // correct before printing; no PDF is made for a preview.
  UltimoPdf.clear();
  if (!p_->editor.Edita(DocOpenOffice)) imprimedoc::SemAcesso();
}

// A word-processor model of the current row: its own template file, one copy per row of each
// main statement (read again for key 17), printed at once on the application's printer.
void TF_eDocImpressaoDocumentos::editor(bool imprimir, int idCte) {
  // Checked per row, so a missing office program stops the word-processor models while report
  // models of the same run still print.
  if (Software == QLatin1String("NENHUM")) {
    imprimedoc::SemEditor();
    return;
  }
  if (!p_->editor.Iniciado()) return;
  const int modelo = ppQ_Reports->FieldByName(QStringLiteral("ID_MODELO_DOCUMENTO"))->AsInteger();
  QStringList copias;
  try {
    CriaConsultas(QStringLiteral("D"), modelo);
    // The CT-e's id in the file name keeps two CT-e's of one model from overwriting each other's
    // template.
    const QString arquivo = p_->editor.GravaModelo(imprimedoc::BytesDo(ppQ_Reports->FieldByName(QStringLiteral("MODELO"))),
                                                   ArquivoDoCTe(TextoImpressaoDocumentos(*ppQ_Reports, "NOME_ARQUIVO"), idCte), DiretorioTemp);
    // Declared outside the loop, so one copy counter serves all main statements of the model.
    int k = -1;
    bool principal = false;
    for (const imprimedoc::Comando& c : p_->Comandos(modelo)) {
      // Details are not walked on their own; they follow their master through its AfterScroll
      // handler.
      if (!c.master.isEmpty()) continue;
      TQuery* q = Consulta(QStringLiteral("RBspd_") + c.nome);
      if (!q) continue;
      principal = true;
      q->Close();
      q->Open();
      EditorOffice::PreencheLinhas(arquivo, *q, k, copias);
    }
    // A model without a main statement still gives one document, copied with no values filled in.
    // A main statement that returns no rows does not lead here, because principal is already true.
    if (!principal) {
      const QString copia = EditorOffice::Copia(arquivo, 0);
      OfficeTemplate(arquivo, OfficeKindOf(arquivo)).Write(copia, {});
      copias << copia;
    }
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception&) {
    // The row is given up with a message and the run goes on. Its copies are not yet in
    // DocOpenOffice, so a half-filled set is not opened for the user.
    imprimedoc::SemAcesso();
    return;
  }
  // In a preview the work ends with this list; documento opens the collected files together after
  // the last row.
  DocOpenOffice << copias;
  if (!imprimir || copias.isEmpty()) return;
  // Printing goes through PDFs made from the copies, so without a PDF nothing is sent to the
  // printer.
  const QStringList pdfs = p_->editor.ComoPdf(copias);
  if (pdfs.isEmpty()) {
    imprimedoc::SemAcesso();
    return;
  }
  EditorOffice::Imprime(pdfs, rpt::ApplicationPrinter(), 1, Aguardar);
}

// A report model of the current row, its design found by the row's model id.
void TF_eDocImpressaoDocumentos::relatorio(bool imprimir, int id) {
  TQuery modelo;
  modelo.SetDatabaseName(QStringLiteral("Data_Base"));
  modelo.SQL().SetText(QStringLiteral("SELECT * FROM TAVRO.MODELO_DOCUMENTO WHERE ID_MODELO_DOCUMENTO = :ID_MODELO_DOCUMENTO"));
  modelo.ParamByName(QStringLiteral("ID_MODELO_DOCUMENTO")).SetAsInteger(id);
  modelo.Open();
  if (modelo.IsEmpty()) {
    Application->MessageBox(QStringLiteral("Problemas ao buscar o modelo. Verifique o cadastro de modelos!"), kAdvertencia,
                            MB_OK | MB_ICONERROR);
    return;
  }
  // The row sources must exist before the loop below attaches them to the design.
  CriaConsultas(QStringLiteral("R"), id);
  // Kept in the private structure rather than locally, so that LiberaConsultas can destroy it
  // before the row sources it points to.
  p_->relatorio = std::make_unique<TppReport>();
  rpt::Report& r = p_->relatorio->Design();
  rpt::LoadLayout(r, imprimedoc::BytesDo(modelo.FieldByName(QStringLiteral("MODELO"))));
  // Cutting the five characters of the prefix gives the statement's name: "RBPP_ITENS" becomes
  // "ITENS". The map holds just the current model's sources, as those of the previous row were
  // released.
  for (const auto& [chave, fonte] : p_->pipelines) r.SetSource(chave.mid(5), fonte.get());
  // Lays the report out when called, for the preview and the printer alike. It refers to the
  // design by reference, so it must not be used after the report is released.
  auto produz = [this, &r, id] {
    rpt::RowSource* linhas = nullptr;
    if (r.source.isEmpty()) {
      // A design that names no source walks the first main statement.
      for (const imprimedoc::Comando& c : p_->Comandos(id))
        if (c.master.isEmpty()) {
          linhas = r.Source(c.nome);
          break;
        }
    }
    return rpt::LayoutReport(r, linhas);
  };
  if (!imprimir) {
    const auto preview = std::make_unique<TF_Preview>(this);
    preview->Execute(produz);
    return;
  }
  QString erro;
  // Unlike a failure in editor, this exception is not caught in documento: it ends the whole run,
  // while the guards there still release the queries and close the office program.
  if (!rpt::PrintDocument(produz(), rpt::ApplicationPrinter(), 1, &erro))
    throw Exception(QStringLiteral("Não foi possível imprimir: %1").arg(erro));
}

// Blocks until the dialog is closed. The form belongs to the unique_ptr, whose release also clears
// the global, so no pointer to it may be kept after the return.
void MostraDocumentosCTe(TComponent* Gerenciador, TF_eDocImpressaoDocumentos::TGerenciador Operacoes) {
  const std::unique_ptr<TF_eDocImpressaoDocumentos> form =
      std::make_unique<TF_eDocImpressaoDocumentos>(Gerenciador, std::move(Operacoes));
  F_eDocImpressaoDocumentos = form.get();
  form->ShowModal();
}
