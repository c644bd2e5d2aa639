// The CT-e send of the document-server manager: one lot for the layouts before 4.00, one
// request per CT-e for 4.00; the consultations, the states applied to the rows, the stored XML
// and the state writers.
#include "module/edoc_server/U_eDoc.h"

#include <vector>

#include "module/edoc_control/U_ClienteEdoc.h"
#include "module/edoc_control/U_eDocEnvioLeitor.h"
#include "module/edoc_server/U_eDoc_p.h"
#include "module/framework/U_RetornoEdoc.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/StdCtrls.h"

namespace {

using edocbd::Campo;
using edocbd::Escreve;
using edocbd::Executa;
using edocbd::PaginaMostrada;

// The order is part of the contract: the answer's lines are read by position. Counting from 0,
// chave is field 1, which the send uses to find the row, and xmlcteautorizado is field 12, the
// thirteenth. A new field belongs at the end, or the readers of the line must change with it.
const QString kCamposLoteCTe = QStringLiteral(
    "nprotenvio,chave,cstat,xmotivo,situacao,envemail,emailtomador,dtCancelamento,dtAutorizacao,nct,serie,nprotcanc,"
    "xmlcteautorizado");

// The lines of one post: joined as the server reads a text file.
QString TextoEnvioCTe(const QStringList& linhas) { return linhas.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"); }

// The document's lines go after those already in the text, so the envelope and format lines stay
// in front of every CT-e.
void Anexar(QStringList& texto, const TCTe& cte) {
  for (int i = 0; i < cte.CTe->Count(); ++i) texto << cte.CTe->Strings(i);
}

// Writes `sql` in replication mode, switched off again whether the update holds or not.
QString EmReplicacaoEnvioCTe(const QString& sql) {
  // The statement given must be complete, with its semicolon and line end, since COMMIT is pasted
  // right after it. The block commits on its own: whatever a caller appends after it runs when the
  // update is already permanent. RAISE hands the error on once the mode is off.
  return QStringLiteral("  BEGIN\n"
                        "    TAVRO.PKG_RPL.ENABLE_REPLICATION_MODE;\n") +
         sql +
         QStringLiteral("    COMMIT;\n"
                        "    TAVRO.PKG_RPL.DISABLE_REPLICATION_MODE;\n"
                        "  EXCEPTION\n"
                        "    WHEN OTHERS THEN\n"
                        "      TAVRO.PKG_RPL.DISABLE_REPLICATION_MODE;\n"
                        "      RAISE;\n"
                        "  END;\n");
}

}  // namespace

// ------------------------------------------------------------------------------- send

void TF_eDoc::enviarCTe(TQuery* selecao) {
  // A null selection or a refused validation ends the send here, before any request or state
  // change.
  if (!selecao || !validarSelecaoCTe(QStringLiteral("E"))) return;
  try {
    // The status is asked first, so an error in that consultation goes to the handler below and no
    // CT-e is built or posted.
    if (!selecao->IsEmpty()) consultarStatusCTe();
    RichProgresso->Lines()->Clear();
    TRetornoManager r;
    enviarLoteCTe(*selecao, r);
    exibirLog(QString(), clBlack);
    // Reached only when the send returned normally. A CT-e whose own answer failed was already
    // reported inside the send and does not prevent this step.
    processarAverbacaoSeguro(*selecao, true);
  } catch (const EAbort&) {
    // Caught ahead of its base class, so a silent abort passes on without a red line or a new
    // selection.
    throw;
  } catch (const Exception& e) {
    // The rows may have changed state before the failure, so they are selected again before the
    // error is shown.
    reselecionarCTe(selecao);
    exibirLog(e.Message(), clRed);
  }
}

// On return r holds one result, the last. The lot path assigns it only after the answer was
// applied and shown; the 4.00 path assigns it straight after the consultation, so it can also hold
// a CT-e still waiting.
void TF_eDoc::enviarLoteCTe(TQuery& selecao, TRetornoManager& r) {
  verificarNumeracaoAutomatica(QStringLiteral("CTE"));
  // Those built and not yet posted: a builder's refusal puts them back in typing, none has left.
  std::vector<int> montados;
  // Prepares one CT-e for posting: identification, emission mode, processing state, then the
  // build. If the builder refuses the third of a lot, montados holds all three ids, all three
  // return to typing, and the rethrown error leaves the method before the lot's Post.
  const auto prepara = [this, &montados](TQuery& s, TCTe& cte) {
    cte.id_cte = s.FieldByName(QStringLiteral("ID_CTE"))->AsInteger();
    cte.chave_acesso = s.FieldByName(QStringLiteral("CHAVE_ACESSO"))->AsString();
    setarFormaEmissaoCTe(cte);
    setarSituacaoCTeProcessamento(cte.id_cte);
    // Recorded before the build, so the CT-e that fails is itself among those put back.
    montados.push_back(cte.id_cte);
    try {
      gerarTX2CTe(cte);
    } catch (const Exception&) {
      for (int id : montados) setarSituacaoCTeDigitacao(id);
      throw;
    }
  };
  // Only the exact text 4.00 takes the one-by-one path; an empty parameter or another layout takes
  // the lot.
  if (Campo(Q_Parametros, "VERSAO_CTE_MODAL").trimmed() != QLatin1String("4.00")) {
    exibirLog(QStringLiteral("Montando lote de envio CTe..."), clBlack);
    TStringList envelope;
    // Fills the envelope and returns the lot's number, which is needed again below to ask for the
    // results.
    const double lote = gerarLoteCTe(envelope);
    QStringList texto;
    for (int i = 0; i < envelope.Count(); ++i) texto << envelope.Strings(i);
    texto << QStringLiteral("Formato=tx2");
    int incluidos = 0;
    for (selecao.First(); !selecao.Eof(); selecao.Next()) {
      const QString numero = selecao.FieldByName(QStringLiteral("NUMERO_DOCUMENTO"))->AsString();
      // One that fails its checks stays in typing, out of the lot.
      if (!validarTagsCTe(numero, selecao.FieldByName(QStringLiteral("ID_CTE"))->AsInteger())) continue;
      TCTe cte;
      prepara(selecao, cte);
      Anexar(texto, cte);
      exibirLog(QStringLiteral("CTe ") + numero + QStringLiteral(" adicionado ao lote."), clBlack);
      ++incluidos;
    }
    if (incluidos > 0) exibirLog(QStringLiteral("Enviando Lote...aguardando retorno da SEFAZ"), clBlack);
    TStringList campos;
    campos.Add(QStringLiteral("arquivo=") + edoc::CodificaURL(TextoEnvioCTe(texto)));
    // An error answer becomes an exception here. From the Post on, a failure no longer returns the
    // CT-e to typing, since only prepara does that: they stay in processing.
    edoc::validaException(cliente_->Post(edoc::kPrefixo + QStringLiteral("cte/envia"), campos), cliente_->delimitador());
    // The filter is the lot number, so one request brings the results of the lot's CT-e, one per
    // line, with the fields in the order of the constant.
    const QString resposta = cliente_->Get(edoc::kPrefixo + QStringLiteral("cte/consulta?Campos=") + kCamposLoteCTe +
                                           QStringLiteral("&Visao=TspdCTe&Filtro=lote=") + FloatToStr(lote));
    // Reopened so the rows show the states written while the lot was built.
    selecao.Close();
    selecao.Open();
    for (const QString& linha : edoc::LinhasResposta(resposta)) {
      const QStringList campo = edoc::CamposLinha(linha, cliente_->delimitador());
      // The size test must come first, as it protects the reading of field 1. A line whose key is
      // not in the selection is passed over.
      if (campo.size() < 2 || !selecao.Locate(QStringLiteral("CHAVE_ACESSO"), Variant(campo[1]))) continue;
      const double id = selecao.FieldByName(QStringLiteral("ID_CTE"))->AsFloat();
      try {
        const TFormaEmissao forma = obterFormaEmissaoCTe();
        TRetornoManager lido = tratarRetornoContingencia(id, campo[1], linha, forma.descricao, false);
        // The line's thirteenth field is the authorised XML: stored without another request.
        aplicarSituacaoCTe(lido, false);
        exibirResultadoCTe(lido);
        r = lido;
      } catch (const EAbort&) {
        throw;
      } catch (const Exception& e) {
        // The emission mode is set again for the CT-e whose line failed. The loop then goes on, so
        // one bad line does not hold back the others' results.
        try {
          TCTe cte;
          cte.id_cte = int(id);
          setarFormaEmissaoCTe(cte);
        } catch (const Exception&) {
          // The line's own error is the one to tell.
        }
        exibirLog(e.Message(), clRed);
      }
    }
    return;
  }
  // Layout 4.00: one request per CT-e in the order the grid shows them; each found by its id,
  // so two CT-e of one number stay two.
  const bool viagem = PaginaMostrada(TabSheetViagem);
  // Grid and query must belong to the same page: the record numbers taken from one are used to
  // position the other.
  TDBGrid* grade = viagem ? cxGridDBTViagem : cxGridDBTCTeAvulso;
  TQuery* pagina = viagem ? Q_Viagem : Q_Cte;
  std::vector<Variant> ordem;
  if (pagina->Active())
    for (int linha = 0; linha < grade->ViewRowCount(); ++linha) {
      const int rec = grade->ViewRowRecNo(linha);
      // Without a positive record number there is no row to move to.
      if (rec <= 0) continue;
      // This moves the cursor of the page's query, which is why the ids are all gathered before
      // the first post. With that query closed the list stays empty and nothing is sent.
      pagina->SetRecNo(rec);
      ordem.push_back(pagina->FieldByName(QStringLiteral("ID_CTE"))->Value());
    }
  for (const Variant& id : ordem) {
    // The grid gives the order and the selection decides what goes: a row shown but not selected
    // is skipped.
    if (!selecao.Locate(QStringLiteral("ID_CTE"), id)) continue;
    const QString numero = selecao.FieldByName(QStringLiteral("NUMERO_DOCUMENTO"))->AsString();
    // One that fails its checks is not posted: it stays in typing and its red lines say why.
    if (!validarTagsCTe(numero, selecao.FieldByName(QStringLiteral("ID_CTE"))->AsInteger())) continue;
    QStringList texto{QStringLiteral("Formato=tx2")};
    TCTe cte;
    // Each CT-e stands alone here. With 10 posted and 11 refused by the builder, only 11 may
    // return to typing, because 10 has already left.
    montados.clear();
    prepara(selecao, cte);
    Anexar(texto, cte);
    exibirLog(QStringLiteral("CTe ") + numero + QStringLiteral(" enviado a SEFAZ."), clBlack);
    exibirLog(QStringLiteral("CTe ") + numero + QStringLiteral(" aguardando retorno da SEFAZ"), clBlack);
    TStringList campos;
    campos.Add(QStringLiteral("arquivo=") + edoc::CodificaURL(TextoEnvioCTe(texto)));
    // An error answer leaves the loop, so the CT-e after this one are not posted.
    edoc::validaException(cliente_->Post(edoc::kPrefixo + QStringLiteral("cte/envia"), campos), cliente_->delimitador());
    TRetornoManager lido;
    // Uses the key that prepara copied into cte, not the selection's cursor.
    consultarCTePorChave(cte.chave_acesso, cte.id_cte, lido);
    r = lido;
    // Anything but authorised waits in processing for a resolve.
    if (lido.situacao != QLatin1String("A")) continue;
    try {
      aplicarSituacaoCTe(lido, false);
      exibirResultadoCTe(lido);
      exibirLog(QString(), clBlack);
    } catch (const EAbort&) {
      throw;
    } catch (const Exception& e) {
      exibirLog(e.Message(), clRed);
    }
  }
}

// ------------------------------------------------------------------------------- apply

void TF_eDoc::aplicarSituacaoCTe(TRetornoManager& r, bool resolvendo) {
  // The XML comes first, whatever the state, so an exception while storing it leaves the row's
  // state as it was.
  gravarXMLCTe(r);
  const QString& s = r.situacao;
  if (s == QLatin1String("A")) setarSituacaoCTeAutorizado(r);
  else if (s == QLatin1String("G")) setarSituacaoCTeDenegado(r.id_documento);
  else if (s == QLatin1String("C")) setarSituacaoCTeCancelado(r.id_documento, r.chaveAcesso, QStringLiteral("R"));
  else if (s == QLatin1String("P")) setarSituacaoCTeProcessamento(int(r.id_documento));
  else if (s == QLatin1String("D") && resolvendo) {
    // Only a resolve gets here; during a send a D answer changes no state. The discard comes
    // before the return to typing: if it throws, the row keeps its state.
    descartarCTe(r.chaveAcesso);
    setarSituacaoCTeDigitacao(r.id_documento);
  }
}

// Prefers the XML that came with the answer and asks the server by key only when there is none.
void TF_eDoc::gravarXMLCTe(const TRetornoManager& r) {
  QString xml = r.xmlDestinatario;
  if (xml.isEmpty()) {
    try {
      xml = cliente_->Get(edoc::kPrefixo + QStringLiteral("cte/xml?ChaveNota=") + r.chaveAcesso);
    } catch (const EAbort&) {
      throw;
    } catch (const Exception&) {
      xml.clear();  // only the database write fails the store
    }
  }
  // An error text must not be stored as if it were the XML. Two blanks take its place and, not
  // being empty, are written over the column.
  if (!xml.isEmpty() && edoc::validaExceptionSemRetornarExcecao(xml)) xml = QStringLiteral("  ");
  // Nothing obtained means nothing written: the XML already stored is kept.
  if (xml.isEmpty()) return;
  Escreve(QStringLiteral("Problemas ao setar o XML no CTe!\r"),
          QStringLiteral("UPDATE TAVRO_FIS.CTE SET ARQUIVO_CTE = :XML WHERE ID_CTE = :ID_CTE"),
          {{"XML", Variant(xml)}, {"ID_CTE", Variant(r.id_documento)}});
}

void TF_eDoc::descartarCTe(const QString& chave) {
  // Declared outside the try because the handler looks for the not-found text in it. If the Post
  // itself throws, it is still empty and the error is raised again with the prefix.
  QString resposta;
  try {
    TStringList campos;
    campos.Add(QStringLiteral("chaveNota=") + edoc::CodificaURL(chave));
    resposta = cliente_->Post(edoc::kPrefixo + QStringLiteral("cte/descarta"), campos);
    edoc::validaException(resposta, cliente_->delimitador());
  } catch (const EAbort&) {
    throw;
  } catch (const Exception& e) {
    // The server no longer knows the CT-e: nothing to discard.
    if (resposta.contains(QStringLiteral("não foi encontrad"))) return;
    throw Exception(QStringLiteral("Problemas ao descartar CTe do Manager e-Doc!") + e.Message());
  }
}

void TF_eDoc::exibirResultadoCTe(const TRetornoManager& r) {
  const QString& s = r.situacao;
  const QString inicio = QStringLiteral("CTe: ") + r.numero_documento + QStringLiteral(" : Resultado: ");
  const QString completo = inicio + r.codigoRetorno.trimmed() + QStringLiteral("  ") + r.descricaoRetorno;
  // Paper contingency in processing and a cancellation are shown in green without the return code.
  // Any other P falls to the red line below.
  if ((s == QLatin1String("P") && r.descricaoFormaEmissao == QLatin1String("FS-DA")) || s == QLatin1String("C"))
    exibirLog(inicio + r.descricaoRetorno, clGreen);
  else if (s == QLatin1String("P") || s == QLatin1String("D") || s == QLatin1String("G")) exibirLog(completo, clRed);
  else if (s == QLatin1String("A")) exibirLog(completo, clGreen);
  else exibirLog(completo, clBlack);
}

// ------------------------------------------------------------------------------- state writers

void TF_eDoc::setarSituacaoCTeAutorizado(const TRetornoManager& r) {
  // The row is marked authorised only on an A result, whoever calls.
  if (r.situacao != QLatin1String("A")) return;
  // The date travels as text and the database converts it: day first, 24-hour clock. Another
  // format makes the whole block fail.
  Escreve(QStringLiteral("Problemas ao setar a CTe para Autorizada\r"),
          QStringLiteral("BEGIN\n"
                         "  UPDATE TAVRO_FIS.CTE SET SITUACAO = 'A',\n"
                         "         DATA_AUTORIZACAO = TO_DATE(:DATA_AUTORIZACAO, 'dd/MM/YYYY HH24:MI:ss'),\n"
                         "         NUMERO_PROTOCOLO = :NUMERO_PROTOCOLO\n"
                         "   WHERE ID_CTE = :ID_CTE;\n"
                         "  COMMIT;\n"
                         "END;"),
          {{"DATA_AUTORIZACAO", Variant(r.dataAutorizacao)},
           {"NUMERO_PROTOCOLO", Variant(r.protocolo)},
           {"ID_CTE", Variant(r.id_documento)}});
}

// The emission mode also goes back to 1, so a CT-e returned to typing loses any contingency mode
// it had.
void TF_eDoc::setarSituacaoCTeDigitacao(double id_cte) {
  Escreve(QStringLiteral("Problemas ao setar a CTe em digitação\r"),
          QStringLiteral("BEGIN\n"
                         "  UPDATE TAVRO_FIS.CTE SET SITUACAO = 'D', FORMA_EMISSAO = 1 WHERE ID_CTE = :ID_CTE;\n"
                         "  COMMIT;\n"
                         "END;"),
          {{"ID_CTE", Variant(id_cte)}});
}

void TF_eDoc::setarSituacaoCTeDenegado(double id_cte) {
  // The update runs and commits in replication mode, and the package is called only after that
  // mode is off.
  Executa(QStringLiteral("BEGIN\n") +
              EmReplicacaoEnvioCTe(QStringLiteral("    UPDATE TAVRO_FIS.CTE SET SITUACAO = 'G' WHERE ID_CTE = :ID_CTE;\n")) +
              QStringLiteral("  TAVRO_FIS.PKG_CTE.CANCELAR_CTE(:ID_CTE, SYSDATE, 'G');\n"
                             "  COMMIT;\n"
                             "END;"),
          {{"ID_CTE", Variant(id_cte)}});
}

void TF_eDoc::setarSituacaoCTeCancelado(double id_cte, const QString& chave_acesso, const QString& tipo) {
  TRetornoManager consulta;
  // Consulted for the cancellation date only. An exception here leaves before anything is written.
  consultarCTePorChave(chave_acesso, id_cte, consulta);
  // Can be empty, since the reader below answers a failure with an empty text; the cancellation is
  // recorded all the same.
  const QString xml = obterXMLCancelamentoCTe(chave_acesso);
  // Only type R also runs the package. Other types stop at the update, which commits inside its
  // own block.
  const bool pacote = tipo == QLatin1String("R");
  Escreve(QStringLiteral("Problemas ao setar a CTe Cancelado\r"),
          QStringLiteral("BEGIN\n") +
              EmReplicacaoEnvioCTe(QStringLiteral("    UPDATE TAVRO_FIS.CTE SET SITUACAO = 'C', XML_CANCELAMENTO = :XML,\n"
                                          "           DATA_CANCELAMENTO = TO_DATE(:DATA_CANCELAMENTO, 'dd/MM/YYYY HH24:MI:ss')\n"
                                          "     WHERE ID_CTE = :ID_CTE;\n")) +
              (pacote ? QStringLiteral("  TAVRO_FIS.PKG_CTE.CANCELAR_CTE(:ID_CTE, SYSDATE, 'C');\n  COMMIT;\n") : QString()) +
              QStringLiteral("END;"),
          {{"XML", Variant(xml)}, {"DATA_CANCELAMENTO", Variant(consulta.dataCancelamento)}, {"ID_CTE", Variant(id_cte)}});
}

QString TF_eDoc::obterXMLCancelamentoCTe(const QString& chave) {
  try {
    const QString resposta = cliente_->Get(
        edoc::kPrefixo + QStringLiteral("cte/consulta?limite=1&Campos=xmlctecancelamento&Visao=TspdCTe&Filtro=chave=") + chave);
    // Checked before the extraction, so an error text is not searched for an event.
    edoc::validaException(resposta, cliente_->delimitador());
    return extrairProcEventoCTe(resposta);
  } catch (const EAbort&) {
    throw;
  } catch (const Exception&) {
    return {};
  }
}
