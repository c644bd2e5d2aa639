// The coupon routines both managers use: settings, the coupon log, the NFC-e and
// coupon-as-NF-e sends, the answers and the coupon's state writers. Every coupon read and
// write runs on the point-of-sale connection.
#include "module/edoc_control/U_CupomEdoc.h"

#include "module/edoc_control/U_ClienteEdoc.h"
#include "module/edoc_control/U_CupomEdoc_p.h"
#include "module/edoc_control/U_eDocCupomLeitor.h"
#include "module/edoc_control/tx2/U_FonteNFCe.h"
#include "module/edoc_control/U_eDocEnvioLeitor.h"
#include "module/framework/U_Global_Library.h"
#include "module/framework/U_RetornoEdoc.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "module/edoc_control/U_ValorConsulta.h"

namespace edoc {

namespace cupomdb {

const QString kSeparador = QStringLiteral("----------------------------------------");

// The order of these names is the order of the columns in the answer, and the send reads the key
// by position: column 0 is nprotenvio, column 1 is chave. A new field goes at the end, or every
// reader that counts columns has to change with it.
const QString kCamposConsulta = QStringLiteral(
    "Campos=nprotenvio,chave,cstat,xmotivo,situacao,envemail,email,dtCancelamento,dtAutorizacao,nnf,serie,nprotcanc,"
    "xmldestinatario");

Variant Valor(const QString& sql, Parametros params, const QString& banco) {
  return edoc::consulta::PrimeiroValor(banco, sql, params, edoc::consulta::Ausente::Ignora);
}

// A parameter in the list that the statement does not name is skipped without an error, so a
// misspelt name shows up only as an unset bind. Nothing here commits: a statement that must stand
// on its own carries its COMMIT inside a PL/SQL block, as the state writers do.
void Executa(const QString& sql, Parametros params, const QString& banco) {
  TQuery q;
  q.SetDatabaseName(banco);
  q.SQL().SetText(sql);
  for (const auto& [nome, valor] : params)
    if (TParam* p = q.Params().FindParam(QString::fromLatin1(nome))) p->SetValue(valor);
  q.ExecSQL();
}

// Runs the statement through Executa and puts `erro` in front of the message of a failure. EAbort
// has its own handler ahead of the general one so that a silent stop passes through unchanged and
// does not turn into a visible error.
void Escreve(const QString& erro, const QString& sql, Parametros params) {
  try {
    Executa(sql, params);
  } catch (const EAbort&) {
    throw;
  } catch (const Exception& e) {
    throw Exception(erro + e.Message());
  }
}

// A null or closed query, an empty result, a missing column and a blank value all come back as an
// empty string. Callers can read optional columns without checks, but cannot tell these cases
// apart.
QString Campo(const TDataSet* q, const char* nome) {
  if (!q || !q->Active() || q->IsEmpty()) return {};
  const TField* f = q->FindField(QString::fromLatin1(nome));
  return f ? f->AsString() : QString();
}

// Only teNFCE counts as NFC-e; both other send types give the NF-e word here and the NF-e path in
// Caminho.
QString Palavra(TTipoEnvioNFCe tipo) { return tipo == teNFCE ? QStringLiteral("NFCe") : QStringLiteral("NFe"); }
QString Caminho(TTipoEnvioNFCe tipo) { return tipo == teNFCE ? QStringLiteral("nfce/") : QStringLiteral("nfe/"); }

}  // namespace cupomdb

using namespace cupomdb;

namespace {

// The point of sale's settings: the server, the layouts, printing and contingency; the
// terminal 0 matches every one.
const QString kParametrosNFCe = QStringLiteral(
    "SELECT P.EDOC_USUARIO, P.EDOC_HOST, P.EDOC_PORTA, P.EDOC_GRUPO, P.EDOC_SENHA, P.EDOC_SERIE_SCAN,\n"
    "       P.EDOC_MOTIVOS_CONTINGENCIA, P.EDOC_DELIMITADOR, P.VERSAO_XML_NFCE, P.VERSAO_XML, P.IMPRESSORAS_EDOC,\n"
    "       TAVRO_PDV.SO_NUMERO(E.CGC) CNPJ, D.SEQUENCIAL_PDV, D.NFCE_IMPRESSORA, D.FORMA_IMPRESSAO, D.SERIE_NOTA,\n"
    "       D.CONTINGENCIA_FORMA,\n"
    "       DECODE(NVL(D.TIPO_EMISSAO_CONTINGENCIA, 0), 0, 9, D.TIPO_EMISSAO_CONTINGENCIA) TIPO_EMISSAO_CONTINGENCIA,\n"
    "       NVL(D.CONTINGENCIA_MOTIVO, 'Contingência OFFLINE configurada automaticamente pelo sistema')\n"
    "         CONTINGENCIA_MOTIVO,\n"
    "       V.SERIE_NFE\n"
    "  FROM TAVRO_PDV.PARAMETROS P, TAVRO_FIS.EMPRESA E, TAVRO_PDV.PDV D, TAVRO_PDV.PARAMETROS_VENDA V\n"
    " WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
    "   AND E.CODIGO_EMPRESA = P.CODIGO_EMPRESA\n"
    "   AND D.CODIGO_EMPRESA = P.CODIGO_EMPRESA\n"
    "   AND (D.SEQUENCIAL_PDV = :SEQUENCIAL_PDV OR :SEQUENCIAL_PDV = 0)\n"
    "   AND V.CODIGO_EMPRESA (+) = P.CODIGO_EMPRESA\n"
    " ORDER BY D.SEQUENCIAL_PDV");

// Shared by AbrirNFCe and enviarCupom. Campo returns an empty string for a column that is not
// selected here, so a column dropped from this list makes its readers see blanks and raises no
// error.
const QString kNFCe = QStringLiteral(
    "SELECT SITUACAO, CHAVE_ACESSO, NUMERO_CUPOM, CRIACAO_USER, TIPO_EMISSAO_NFCE, ID_TRANSMITIDO, SITUACAO_CUPOM_IGNORADO\n"
    "  FROM TAVRO_PDV.CUPOM WHERE ID_CUPOM = :P_ID_CUPOM");

}  // namespace

struct TCupomEdoc::Dados {
  TQuery Q_Parametros_NFCe_DBE;
  TQuery Q_Parametros;  // the company's document-server parameters, on the main database
};

// The client is taken from `manager_` and not from the parameter, which has already been moved
// from. This needs `manager_` to be declared before `cliente_` in the class, because members are
// initialised in declaration order.
TCupomEdoc::TCupomEdoc(TManagerCupom manager)
    : manager_(std::move(manager)), cliente_(manager_.cliente), dados_(std::make_unique<Dados>()) {
  dados_->Q_Parametros_NFCe_DBE.SetName(QStringLiteral("Q_Parametros_NFCe_DBE"));
  dados_->Q_Parametros_NFCe_DBE.SetDatabaseName(kConexaoPontoVenda);
  dados_->Q_Parametros_NFCe_DBE.SQL().SetText(kParametrosNFCe);
  dados_->Q_Parametros.SetName(QStringLiteral("Q_Parametros"));
  dados_->Q_Parametros.SetDatabaseName(QStringLiteral("Data_Base"));
  dados_->Q_Parametros.SQL().SetText(SqlParametros());
}

// Defined here, where Dados is a complete type, because the unique_ptr that holds it needs the
// full type to delete it.
TCupomEdoc::~TCupomEdoc() = default;

TQuery* TCupomEdoc::Q_Parametros_NFCe_DBE() { return &dados_->Q_Parametros_NFCe_DBE; }

// Closes the query first, so the caller can pass one that is already open. The query is left open
// on the coupon's row, or empty when the id does not exist, in which case Campo gives blanks.
void cupomdb::AbrirNFCe(TQuery& q, double id) {
  q.Close();
  q.SetName(QStringLiteral("Q_NFCe"));
  q.SetDatabaseName(kConexaoPontoVenda);
  q.SQL().SetText(kNFCe);
  q.ParamByName(QStringLiteral("P_ID_CUPOM")).SetValue(Variant(id));
  q.Open();
}

// ------------------------------------------------------------------------------ settings

void TCupomEdoc::setarParametrosEDocNFCe(int empresa, TTipoConexao tipoConexao, double Sequencial_PDV,
                                         TOrigemEnvio_Log Origem_Envio_log) {
  // Must run before gerarNFCe, which reads the layout versions and the print settings from the
  // query opened here. Sequencial_PDV 0 matches each terminal of the company; the rows are ordered
  // by terminal, so the lowest number is then the current row.
  FtipoConexao = tipoConexao;
  TQuery& pdv = dados_->Q_Parametros_NFCe_DBE;
  pdv.Close();
  // With the main connection the point of sale's row comes from the same database.
  pdv.SetDatabaseName(tipoConexao == tcBDE ? QStringLiteral("Data_Base") : kConexaoPontoVenda);
  pdv.ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetValue(Variant(empresa));
  pdv.ParamByName(QStringLiteral("SEQUENCIAL_PDV")).SetValue(Variant(Sequencial_PDV));
  pdv.Open();
  // The server settings come from the point-of-sale row, or from the company's document-server
  // parameters when the main connection is used. The point-of-sale query is opened in both cases
  // because the TX2 needs its printing columns.
  TQuery* fonte = &pdv;
  if (tipoConexao == tcBDE) {
    dados_->Q_Parametros.Close();
    dados_->Q_Parametros.ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetValue(Variant(empresa));
    dados_->Q_Parametros.Open();
    fonte = &dados_->Q_Parametros;
  }
  // Without a parameter row the client is not configured again and the send origin keeps its
  // earlier value.
  if (fonte->IsEmpty()) return;
  cliente_->Configurar(*fonte, Null(), QStringLiteral("EDOC_"), true);
  fOrigemEnvioNota = Origem_Envio_log;
}

// ------------------------------------------------------------------------------ coupon log

void TCupomEdoc::RegistrarLogNFCe(const QString& Ocorrencia, TRichEdit* mmFita, double idCupom) {
  // "Gravar" is a command and not a log text: it asks for the whole tape to be stored, whatever
  // the origin, and is itself never added to the tape.
  const bool gravar = Ocorrencia == QLatin1String("Gravar");
  // The point of sale and the sending thread write to the database on each call, the document
  // manager only on "Gravar". An id of zero or less never reaches the database, so lines without a
  // coupon can still be shown on the tape.
  if ((fOrigemEnvioNota == oePDV || fOrigemEnvioNota == oeThreadEnvio || gravar) && idCupom > 0) {
    try {
      QString texto = mmFita ? mmFita->Lines()->Text() : QString();
      if (fOrigemEnvioNota == oeGerenciadoreDOC && gravar) {
        // The manager's tape continues the point of sale's log.
        const QString anterior = VarToStr(
            Valor(QStringLiteral("SELECT LOG_OPERACAO_VENDA FROM TAVRO_PDV.CUPOM WHERE ID_CUPOM = :ID_CUPOM"),
                  {{"ID_CUPOM", Variant(idCupom)}}));
        // A line break is put between the two texts only when the old one lacks it: "A" and "B"
        // are stored as "A", a break and "B", while an old text that already ends in a newline
        // gets no blank line.
        if (!anterior.isEmpty()) texto = anterior + (anterior.endsWith(QLatin1Char('\n')) ? QString() : QStringLiteral("\r\n")) + texto;
      }
      // With a tape the whole text replaces LOG_OPERACAO_VENDA; without one only this single
      // message replaces LOG_OPERACAO_ENVIO, so that column holds the latest message and not a
      // history.
      if (mmFita)
        Executa(QStringLiteral("UPDATE TAVRO_PDV.CUPOM SET LOG_OPERACAO_VENDA = :TEXTO WHERE ID_CUPOM = :ID_CUPOM"),
                {{"TEXTO", Variant(texto)}, {"ID_CUPOM", Variant(idCupom)}});
      else
        Executa(QStringLiteral("UPDATE TAVRO_PDV.CUPOM SET LOG_OPERACAO_ENVIO = :TEXTO WHERE ID_CUPOM = :ID_CUPOM"),
                {{"TEXTO", Variant(Ocorrencia)}, {"ID_CUPOM", Variant(idCupom)}});
    } catch (const EAbort&) {
      throw;
    } catch (const Exception& e) {
      throw Exception(QStringLiteral("Ocorreu o seguinte erro ao tentar gerar o log no banco de dados: ") + e.Message());
    }
  }
  // This comes after the database write, so a failed write throws before the line reaches the
  // tape. ProcessMessages lets the window repaint during a long send, and it also lets other user
  // events run in the middle of it.
  if (mmFita && !gravar) {
    mmFita->Lines()->Add(QStringLiteral("   ") + Ocorrencia);
    Application->ProcessMessages();
  }
}

// The colour has to be set before the line is added, since it applies to the text inserted next.
// Colours other than black are also bold. If the log throws, the reset at the end is skipped,
// which is why enviarCupom resets the tape once more.
void TCupomEdoc::Linha(TRichEdit* fita, double id, const QString& texto, TColor cor) {
  if (fita) {
    fita->SelAttributes()->SetColor(cor);
    fita->SelAttributes()->SetStyle(cor != clBlack ? fsBold : 0);
  }
  RegistrarLogNFCe(texto, fita, id);
  if (fita) {
    fita->SelAttributes()->SetColor(clBlack);
    fita->SelAttributes()->SetStyle(0);
  }
}

// ------------------------------------------------------------------------------ lookups

double TCupomEdoc::GerarNFCeNumeroLote(TTipoEnvioNFCe TipoEnvio) {
  // Each call uses up a number of the sequence, even if the send fails later, so lot numbers can
  // have gaps. NFC-e and NF-e have separate sequences.
  return Valor(TipoEnvio == teNFCE ? QStringLiteral("SELECT TAVRO_PDV.SQ_NUMERO_LOTE_NFCE.NEXTVAL FROM DUAL")
                                   : QStringLiteral("SELECT TAVRO_PDV.SQ_NUMERO_LOTE_NFE.NEXTVAL FROM DUAL"),
               {})
      .AsFloat();
}

QString TCupomEdoc::obterDescricaoSituacaoNFCe(const QString& situacao) {
  try {
    return VarToStr(Valor(QStringLiteral("SELECT SUBSTR(TAVRO_PDV.DESCRICAO_SITUACAO(:SITUACAO),1,100) DESCRICAO_SITUACAO FROM DUAL"),
                          {{"SITUACAO", Variant(situacao)}}));
  } catch (const EAbort&) {
    throw;
  } catch (const Exception& e) {
    // The description is only for display, so a failed lookup warns and returns an empty text
    // instead of stopping the handling of an answer that has already arrived.
    MessageDlg(QStringLiteral("Ocorreu o seguinte erro ao buscar a situação da NFCe:") + e.Message(), mtWarning, mbOK);
    return {};
  }
}

TDateTime TCupomEdoc::fDataServidor() {
  try {
    return ServerDate();
  } catch (const EAbort&) {
    throw;
  } catch (const Exception&) {
    throw Exception(QStringLiteral("Erro ao buscar a Data Servidor"));
  }
}

TDateTime TCupomEdoc::ServerDate() { return Valor(QStringLiteral("SELECT SYSDATE \"Data\" FROM DUAL"), {}).AsDateTime(); }

// Looks for a closing of the coupon's own terminal at or after the coupon's creation. For a coupon
// created at 10:00, a closing at 18:00 that day gives true and one at 09:00 does not count. ROWNUM
// = 1 is enough because only existence matters.
bool TCupomEdoc::existeFechamentoCaixa(double idCupom) {
  return !VarIsNull(Valor(QStringLiteral("SELECT F.ID_FECHAMENTO FROM TAVRO_PDV.FECHAMENTO F, TAVRO_PDV.CUPOM C\n"
                                         " WHERE C.ID_CUPOM = :ID_CUPOM AND F.SEQUENCIAL_PDV = C.SEQUENCIAL_PDV\n"
                                         "   AND F.DATA_FECHAMENTO >= C.CRIACAO_DATA AND ROWNUM = 1"),
                          {{"ID_CUPOM", Variant(idCupom)}}));
}

// ------------------------------------------------------------------------------ state writers

void TCupomEdoc::setarSituacaoNFCeAutorizada(const TRetornoManager& r) {
  // Writes the protocol, date and key together with the state and commits at once. The
  // authorisation date falls back to the database clock when the answer's date converts to null.
  // The stored key is overwritten, so `r.chaveAcesso` must be filled before the call;
  // tratarRetornoContingenciaNFCe sees to that.
  Escreve(QStringLiteral("Ocorreu o seguinte erro ao atualizar a NFCe com autorizada: "),
          QStringLiteral("BEGIN UPDATE TAVRO_PDV.CUPOM SET SITUACAO = 'A', NUMERO_PROTOCOLO = :PROTOCOLO,\n"
                         "       DATA_AUTORIZACAO = NVL(TAVRO_PDV.FORMAT_DATE_PDV(:DATA), SYSDATE), CHAVE_ACESSO = :CHAVE\n"
                         " WHERE ID_CUPOM = :ID_CUPOM; COMMIT; END;"),
          {{"PROTOCOLO", Variant(r.protocolo)},
           {"DATA", Variant(r.dataAutorizacao)},
           {"CHAVE", Variant(r.chaveAcesso)},
           {"ID_CUPOM", Variant(r.id_documento)}});
}

// Changes only the state letter. The protocol and key of a denied coupon must already have been
// written by setarSituacaoNFCeAutorizada.
void TCupomEdoc::setarSituacaoNFCeDenegada(double idCupom) {
  Escreve(QStringLiteral("Problemas ao setar a situação da NFCe para Denegada!\r"),
          QStringLiteral("BEGIN UPDATE TAVRO_PDV.CUPOM SET SITUACAO = 'G' WHERE ID_CUPOM = :ID_CUPOM; COMMIT; END;"),
          {{"ID_CUPOM", Variant(idCupom)}});
}

void TCupomEdoc::setarSituacaoNFCeDigitacao(double idCupom) {
  Escreve(QStringLiteral("Problemas ao setar a situação da NFCe para Digitação\r"),
          QStringLiteral("BEGIN UPDATE TAVRO_PDV.CUPOM SET SITUACAO = 'D' WHERE ID_CUPOM = :ID_CUPOM; COMMIT; END;"),
          {{"ID_CUPOM", Variant(idCupom)}});
}

// Commits by itself, so the coupon stays marked as in processing even if the program stops in the
// middle of the send.
void TCupomEdoc::setarSituacaoNFCeProcessamento(double idCupom) {
  Escreve(QStringLiteral("Problemas ao setar a situação da NFCe para Em Processamento!\r"),
          QStringLiteral("BEGIN UPDATE TAVRO_PDV.CUPOM SET SITUACAO = 'P' WHERE ID_CUPOM = :ID_CUPOM; COMMIT; END;"),
          {{"ID_CUPOM", Variant(idCupom)}});
}

void TCupomEdoc::setarProtocoloCancelamentoNFCe(double idCupom, const QString& protocolo) {
  // Inside the cancellation's transaction: committed with it.
  Escreve(QStringLiteral("Ocorreu o seguinte erro ao atualizar no banco de dados o XML de cancelamento: "),
          QStringLiteral("UPDATE TAVRO_PDV.CUPOM SET CANCELAMENTO_PROTOCOLO = :PROTOCOLO WHERE ID_CUPOM = :ID_CUPOM"),
          {{"PROTOCOLO", Variant(protocolo)}, {"ID_CUPOM", Variant(idCupom)}});
}

// The statement carries no COMMIT, unlike the state writers above. CDATA marks are removed from
// the XML only; the raw answer goes in unchanged.
void TCupomEdoc::GravarXMLRetornoSefaz(const QString& XMLEnvio_RetornadoSEFAZ, const QString& RetornoSEFAZ, double id_cupom) {
  // Stored as they are: the large columns keep every letter.
  Escreve(QStringLiteral("Ocorreu o seguinte erro ao gravar o XML de retorno: "),
          QStringLiteral("UPDATE TAVRO_PDV.CUPOM SET XML_SEFAZ = :XML, RETORNO_SEFAZ = :RETORNO WHERE ID_CUPOM = :ID_CUPOM"),
          {{"XML", Variant(cupom::removerCDataXML(XMLEnvio_RetornadoSEFAZ))},
           {"RETORNO", Variant(RetornoSEFAZ)},
           {"ID_CUPOM", Variant(id_cupom)}});
}

// Both updates run in one block without a COMMIT, so the caller decides when the cancellation is
// final. `data` must be text in day/month/year order with a 24-hour time, or TO_DATE fails. Errors
// go up without an added prefix because this uses Executa directly.
void TCupomEdoc::setarSituacaoCupomCancelado(const QString& data, const QString& motivo, const QString& usuario, double idCupom) {
  Executa(QStringLiteral(
              "BEGIN\n"
              "  UPDATE TAVRO_PDV.CUPOM SET SITUACAO = 'C', CANCELAMENTO_DATA = TO_DATE(:DATA, 'DD/MM/YYYY HH24:MI:ss'),\n"
              "         CANCELAMENTO_MOTIVO = :MOTIVO, CANCELAMENTO_USER = :USUARIO, SITUACAO_WS_OFFLINE = 'P'\n"
              "   WHERE ID_CUPOM = :ID_CUPOM;\n"
              "  UPDATE TAVRO_PDV.CUPOM_RECEBIMENTO SET RECEBIMENTO_ENVIADO = 0\n"
              "   WHERE ID_CUPOM = :ID_CUPOM\n"
              "     AND EXISTS (SELECT 1 FROM TAVRO_PDV.FORMA_PAGAMENTO F WHERE F.ATIVO = 1 AND F.CODIGO_FORMA_PGTO_SEFAZ = '05');\n"
              "END;"),
          {{"DATA", Variant(data)}, {"MOTIVO", Variant(motivo)}, {"USUARIO", Variant(usuario)}, {"ID_CUPOM", Variant(idCupom)}});
}

// Moves the issue date to now only for a coupon without an authorisation date and within the same
// month. A coupon issued on 30 January and sent on 31 January gets the new date; sent on 2
// February it keeps 30 January. The block commits by itself.
void TCupomEdoc::atualizarDataEmissaoCupom(double idCupom) {
  Executa(QStringLiteral("BEGIN UPDATE TAVRO_PDV.CUPOM SET DATA_EMISSAO = SYSDATE\n"
                         " WHERE ID_CUPOM = :ID_CUPOM AND DATA_AUTORIZACAO IS NULL\n"
                         "   AND TO_CHAR(DATA_EMISSAO, 'MM/YYYY') = TO_CHAR(SYSDATE, 'MM/YYYY'); COMMIT; END;"),
          {{"ID_CUPOM", Variant(idCupom)}});
}

// "E" (send) requires situation 'D' and "R" (resolve) requires 'P'; any other operation passes
// unchecked. The situation is read afresh from the database, and an unknown coupon gives an empty
// text, which fails both operations.
bool TCupomEdoc::validarSituacaoNFCe(double idCupom, const QString& operacao, const TFormaEmissao& forma) {
  const QString situacao =
      VarToStr(Valor(QStringLiteral("SELECT SITUACAO FROM TAVRO_PDV.CUPOM WHERE ID_CUPOM = :ID_CUPOM"), {{"ID_CUPOM", Variant(idCupom)}}));
  bool ok = true;
  if (operacao == QLatin1String("E") && situacao != QLatin1String("D")) {
    MessageDlg(QStringLiteral("Atenção! Somente é permitido enviar NFCe em Digitação!\rUtilize o botão resolver caso tenha NFCe em "
                              "Processamento."),
               mtWarning, mbOK);
    ok = false;
  } else if (operacao == QLatin1String("R") && situacao != QLatin1String("P")) {
    MessageDlg(QStringLiteral("Atenção! Somente é permitido resolver NFCe em Processamento!\rUtilize o botão enviar caso tenha NFCe "
                              "em Digitação."),
               mtWarning, mbOK);
    ok = false;
  }
  // This check is separate from the one above, so a send can show two warnings. Emission code 1
  // needs no reason; with code 9, for example, a reason of spaces only is refused.
  if (operacao == QLatin1String("E") && forma.codigo != 1 && forma.MotivoContingencia.trimmed().isEmpty()) {
    MessageDlg(QStringLiteral("Atenção! Informe o motivo da Contingência para prosseguir! "), mtWarning, mbOK);
    ok = false;
  }
  return ok;
}

// ------------------------------------------------------------------------------ answers

void TCupomEdoc::interpretarRetornoNFCe(const QString& linha, double idCupom, TRetornoManager& r) {
  cupom::lerLinhaNFCe(linha, cliente_->delimitador(), idCupom, r);
  // The description costs a database query, so it is looked up only when the line gave a
  // situation.
  if (!r.situacao.isEmpty()) r.descricaoSituacao = obterDescricaoSituacaoNFCe(r.situacao);
}

void TCupomEdoc::consultarNFCePorChave(const QString& chave, double idCupom, TTipoEnvioNFCe TipoEnvio, TRetornoManager& r) {
  const QString visao = TipoEnvio == teNFCE ? QStringLiteral("TspdNFCe") : QStringLiteral("TspdNFe");
  const QString resposta = cliente_->Get(kPrefixo + Caminho(TipoEnvio) + QStringLiteral("consulta?limite=1&") +
                                         kCamposConsulta + QStringLiteral("&Visao=") + visao + QStringLiteral("&Filtro=chave=") +
                                         chave);
  // "Nenhum registro encontrado": the server does not know the coupon, an empty situation.
  if (envio::semRegistro(resposta)) {
    // A fresh record clears whatever the caller's `r` held. The situation stays empty, and
    // aplicarRetornoNFCe treats an empty situation as a return to typing.
    r = TRetornoManager{};
    r.id_documento = idCupom;
    r.chaveAcesso = chave;
    r.descricaoRetorno = resposta.trimmed();
    return;
  }
  interpretarRetornoNFCe(LinhasResposta(resposta).value(0), idCupom, r);
  // The code 100 is accepted in either field, while 150, authorised after the deadline, is
  // accepted only as a code. The server's text is then replaced by a fixed sentence, and only the
  // NFC-e has a separate one for 150.
  if (r.descricaoRetorno == QLatin1String("100") || r.codigoRetorno == QLatin1String("100") ||
      r.codigoRetorno == QLatin1String("150")) {
    if (TipoEnvio != teNFCE) r.descricaoRetorno = QStringLiteral("Autorizado o uso da NFe");
    else if (r.codigoRetorno == QLatin1String("150"))
      r.descricaoRetorno = QStringLiteral("Autorizado o uso da NFCe, Autorização Fora Do Prazo");
    else r.descricaoRetorno = QStringLiteral("Autorizado o uso da NFCe");
  }
}

TRetornoManager TCupomEdoc::tratarRetornoContingenciaNFCe(const QString& chave, const QString& resposta, const QString& modo,
                                                       TTipoEnvioNFCe TipoEnvio, double idCupom) {
  TRetornoManager r;
  try {
    // Acceptance is judged on the raw answer together with the emission mode, and is applied only
    // after the line has been read, so that the adjustment works on the values just read and is
    // not overwritten by them.
    const bool aceite = cupom::aceiteContingenciaNFCe(resposta, modo);
    TRetornoManager lido;
    interpretarRetornoNFCe(LinhasResposta(resposta).value(0), idCupom, lido);
    r = lido;
    r.id_documento = idCupom;
    // The answer may lack the key. The caller's key takes its place, because the authorised state
    // writer stores this field over the coupon's key.
    if (r.chaveAcesso.isEmpty()) r.chaveAcesso = chave;
    if (aceite) cupom::aplicarAceiteContingenciaNFCe(r, modo, TipoEnvio != teNFCE);
  } catch (const EAbort&) {
    throw;
  } catch (const Exception& e) {
    throw Exception(QStringLiteral("Atenção! O Manager eDoc encontrou problemas com esta NFCe! Verifique! \r") + e.Message());
  }
  return r;
}

// Turns the server's situation into the coupon's state. A situation that matches none of the
// branches leaves the stored state untouched.
void TCupomEdoc::aplicarRetornoNFCe(TRetornoManager& r, TRichEdit* mmFita, TTipoEnvioNFCe TipoEnvio) {
  const QString& s = r.situacao;
  if (s == QLatin1String("A")) {
    setarSituacaoNFCeAutorizada(r);
  } else if (s == QLatin1String("G")) {
    // The order matters: the first call stores protocol, date and key but also sets 'A', and the
    // second replaces it with 'G'. Reversed, a denied coupon would end as authorised.
    setarSituacaoNFCeAutorizada(r);
    setarSituacaoNFCeDenegada(r.id_documento);
  } else if (s == QLatin1String("P")) {
    setarSituacaoNFCeProcessamento(r.id_documento);
  } else if (s == QLatin1String("D")) {
    DescartarNFCe(r.id_documento, r.chaveAcesso, mmFita, TipoEnvio);
    setarSituacaoNFCeDigitacao(r.id_documento);
  } else if (s.isEmpty() || s == QLatin1String("R") || s == QLatin1String("ENVIADA") || s == QLatin1String("RECEBIDA") ||
             s == QLatin1String("REGISTRADA")) {
    // An empty situation and the received, sent, registered or 'R' ones put the coupon back in
    // typing, the only state from which validarSituacaoNFCe allows another send.
    setarSituacaoNFCeDigitacao(r.id_documento);
  }
}

// ------------------------------------------------------------------------------ TX2

void TCupomEdoc::gerarNFCe(TNFCe& nfce, TRichEdit*) {
  TQuery* p = Q_Parametros_NFCe_DBE();
  tx2::TContextoNFCe contexto;
  contexto.parametros = {Campo(p, "VERSAO_XML_NFCE"), Campo(p, "VERSAO_XML"), Campo(p, "FORMA_IMPRESSAO"),
                         Campo(p, "NFCE_IMPRESSORA")};
  // Called when the generator asks for the environment: the manager's label wins, and the server's
  // status is requested only if that label is blank. The lambda holds `this`, so it must not
  // outlive this object; it lives in `fonte`, which is local to this method.
  contexto.ambiente = [this]() -> QString {
    const QString rotulo = manager_.ambiente ? manager_.ambiente() : QString();
    if (!rotulo.trimmed().isEmpty()) return rotulo;
    try {
      return ValidarStatusNFCe(cliente_->Get(kPrefixo + QStringLiteral("nfce/status"))).Ambiente;
    } catch (const EAbort&) {
      throw;
    } catch (const Exception&) {
      return {};  // unreachable: the payments take production
    }
  };
  contexto.log = [this](const QString& texto, bool vermelho) {
    if (manager_.log) manager_.log(texto, vermelho);
  };
  tx2::TFonteNFCeBanco fonte(std::move(contexto));
  const QStringList linhas = tx2::gerarNFCe(nfce.id_NFCe, nfce.TipoEnvio, fonte);
  // Lines are appended and existing ones kept. enviarCupom relies on this: it has already put
  // Formato and NumLote at the top of the list.
  if (!nfce.NFCe) nfce.NFCe = std::make_shared<TStringList>();
  for (const QString& l : linhas) nfce.NFCe->Add(l);
}

void TCupomEdoc::gravarTX2NFCe(const TNFCe& nfce) {
  Executa(QStringLiteral("UPDATE TAVRO_PDV.CUPOM SET TXT2 = :TEXTO WHERE ID_CUPOM = :ID_CUPOM"),
          {{"TEXTO", Variant(nfce.NFCe ? nfce.NFCe->Text() : QString())}, {"ID_CUPOM", Variant(nfce.id_NFCe)}});
}

// ------------------------------------------------------------------------------ send

bool TCupomEdoc::EnviarNFCe(double idCupom, TRichEdit* mmFita, const TFormaEmissao& FormaEmissaoSelecionada,
                         TTipoEnvioNFCe TipoEnvio) {
  TQuery q;
  AbrirNFCe(q, idCupom);
  // The stored emission type is changed only when it differs from the selected one, and only while
  // ID_TRANSMITIDO is null or zero. The date update that follows and this one both run before the
  // validation, so they stay even if the send is then refused.
  if (Campo(&q, "TIPO_EMISSAO_NFCE") != QString::number(FormaEmissaoSelecionada.codigo))
    Executa(QStringLiteral("UPDATE TAVRO_PDV.CUPOM SET TIPO_EMISSAO_NFCE = :TIPO\n"
                           " WHERE ID_CUPOM = :ID_CUPOM AND NVL(ID_TRANSMITIDO, 0) = 0"),
            {{"TIPO", Variant(QString::number(FormaEmissaoSelecionada.codigo))}, {"ID_CUPOM", Variant(idCupom)}});
  atualizarDataEmissaoCupom(idCupom);
  if (!validarSituacaoNFCe(idCupom, QStringLiteral("E"), FormaEmissaoSelecionada)) return false;
  TRetornoManager r;
  // TeCFE sends nothing here; the result then depends on the state the coupon already has.
  // enviarCupom reports errors through `r.descricaoRetorno` and does not throw them, hence the
  // text test that follows.
  if (TipoEnvio == TeNFE || TipoEnvio == teNFCE) enviarCupom(mmFita, FormaEmissaoSelecionada, r, TipoEnvio, idCupom);
  if (r.descricaoRetorno.contains(QLatin1String("Exception"))) return false;
  // The state is read again from the database because the send wrote it there, and a failed send
  // may have set it back.
  const QString situacao =
      VarToStr(Valor(QStringLiteral("SELECT SITUACAO FROM TAVRO_PDV.CUPOM WHERE ID_CUPOM = :ID_CUPOM"), {{"ID_CUPOM", Variant(idCupom)}}));
  if (situacao == QLatin1String("A") || situacao == QLatin1String("G")) return true;
  // In contingency the coupon need not be authorised yet: a coupon still in 'D' gives true with
  // emission code 9 and false with code 1.
  return FormaEmissaoSelecionada.codigo != 1;
}

void TCupomEdoc::enviarCupom(TRichEdit* fita, const TFormaEmissao& forma, TRetornoManager& r, TTipoEnvioNFCe tipo,
                             double id) {
  const bool nfce = tipo == teNFCE;
  const QString palavra = Palavra(tipo);
  auto linha = [&](const QString& t, TColor cor = clBlack) { Linha(fita, id, t, cor); };
  exceptionStandBy = false;
  // Only a failure before the post starts sets the coupon back to typing: from then on the server
  // may hold the lot, and the coupon stays in processing for the re-send to ask it first.
  bool emProcessamento = false, postando = false;
  // Swallows its own failure so that the error that stopped the send is the one that gets
  // reported. It does nothing before the coupon is marked as in processing or once the post has
  // started.
  auto desfazer = [&] {
    if (!emProcessamento || postando) return;
    try {
      setarSituacaoNFCeDigitacao(id);
    } catch (const Exception&) {
    }
  };
  try {
    if (!nfce && manager_.limparLog) manager_.limparLog();
    verificarNumeracaoAutomatica(*cliente_, nfce ? QStringLiteral("NFCE") : QStringLiteral("NFE"));
    TNFCe doc;
    doc.id_NFCe = id;
    doc.TipoEnvio = tipo;
    doc.NFCe = std::make_shared<TStringList>();
    doc.NFCe->Add(QStringLiteral("Formato=tx2"));
    // The cast to a whole number keeps the digits: QString::number on the double 1234567 would
    // give "1.23457e+06".
    doc.NFCe->Add(QStringLiteral("NumLote=") + QString::number(qint64(GerarNFCeNumeroLote(tipo))));
    if (nfce) linha(QString());
    linha(kSeparador);
    linha(QStringLiteral("Início do Envio da ") + palavra + QStringLiteral(" a SEFAZ"));
    linha(QStringLiteral(" "));
    TQuery q;
    q.SetDatabaseName(kConexaoPontoVenda);
    q.SQL().SetText(kNFCe);
    q.ParamByName(QStringLiteral("P_ID_CUPOM")).SetValue(Variant(id));
    q.Open();
    const QString chave = Campo(&q, "CHAVE_ACESSO");
    q.Close();
    setarSituacaoNFCeProcessamento(id);
    emProcessamento = true;
    gerarNFCe(doc, fita);
    if (nfce && !chave.isEmpty()) {
      // Position 34, counting from zero, is the emission type in the standard 44-digit access key:
      // 2 digits of state, 4 of year and month, 14 of CNPJ, 2 of model, 3 of series and 9 of
      // number come before it.
      const QString digito = chave.mid(34, 1);
      // A key made in offline contingency (9) but now sent in another mode gets an extra line
      // telling the server to ignore the mode. A key with 9 sent with code 1 gets it; a key with
      // 1, or any key sent with code 9, does not.
      if ((digito.isEmpty() ? QStringLiteral("0") : digito) == QLatin1String("9") && forma.codigo != 9)
        doc.NFCe->Add(QStringLiteral("ignorarmodo=true"));
    }
    try {
      gravarTX2NFCe(doc);
    } catch (const EAbort&) {
      throw;
    } catch (const Exception& e) {
      // The text is only a record: the send goes on.
      linha(QStringLiteral("   ") + e.Message(), clRed);
    }
    linha(QStringLiteral("   Enviando arquivo..."));
    linha(QStringLiteral("   Aguardando retorno da SEFAZ..."));
    TStringList campos;
    // The TX2 holds line breaks and equals signs of its own, so it is URL-encoded to travel as the
    // value of one form field.
    campos.Add(QStringLiteral("arquivo=") + CodificaURL(doc.NFCe->Text()));
    postando = true;
    const QString envio = Cliente().Post(kPrefixo + Caminho(tipo) + QStringLiteral("envia"), campos);
    const QString visao = nfce ? QStringLiteral("TspdNFCe") : QStringLiteral("TspdNFe");
    // The outcome is taken from this query and not from the reply to the post. The descending
    // order puts the newest record first, and only the first line is read.
    const QString consulta = Cliente().Get(kPrefixo + Caminho(tipo) + QStringLiteral("consulta?&") + kCamposConsulta +
                                             QStringLiteral("&Visao=") + visao + QStringLiteral("&Filtro=chave=") + chave +
                                             QStringLiteral("&Ordem=handle%20desc"));
    const QStringList c = CamposLinha(LinhasResposta(consulta).value(0), Cliente().delimitador());
    doc.chave_acesso = c.value(1);
    linha(QStringLiteral("   Processando retorno da SEFAZ..."));
    r = tratarRetornoContingenciaNFCe(chave, consulta, forma.descricao, tipo, id);
    // The answer is stored before it is applied, so it is already written if a later step throws.
    GravarXMLRetornoSefaz(r.xmlDestinatario, consulta, id);
    aplicarRetornoNFCe(r, fita, tipo);
    // Runs after the state has been written. A throw here goes to the handlers below, but since
    // `postando` is set, desfazer leaves that state alone.
    if (r.situacao != QLatin1String("A")) validaException(nfce ? envio : r.descricaoRetorno + envio, Cliente().delimitador());
    if (r.eMailEnviado.trimmed() == QLatin1String("Sim"))
      linha(QStringLiteral("   E-mail enviado para: ") + r.destinatariosEmail);
    // In contingency these situations are a success without authorisation yet, so the coupon is
    // still printed. With code 1 the same situations fall through to the red line.
    const bool contingencia = forma.codigo != 1 && (r.situacao == QLatin1String("R") || r.situacao == QLatin1String("ENVIADA") ||
                                                     r.situacao == QLatin1String("REGISTRADA"));
    if (r.situacao == QLatin1String("A")) {
      linha(QStringLiteral("   Autorizado o uso da ") + palavra, clGreen);
      ImprimirNFe_NFCeManagerEdoc(nfce ? QString::number(qint64(id)) : QString(), r.chaveAcesso, tipo, QStringLiteral("I"));
    } else if (contingencia) {
      linha(QStringLiteral("   ") + r.descricaoRetorno, clGreen);
      ImprimirNFe_NFCeManagerEdoc(nfce ? QString::number(qint64(id)) : QString(), r.chaveAcesso, tipo, QStringLiteral("I"));
    } else {
      linha(QStringLiteral("   ") + r.descricaoRetorno, clRed);
    }
  } catch (const EAbort&) {
    // A silent stop (a payment code before its date) already said why.
    desfazer();
  } catch (const Exception& e) {
    // Undo comes first, before any log line, because writing the log can itself fail.
    desfazer();
    exceptionStandBy = e.Message().contains(QLatin1String("EspdManNFCeStandByException"), Qt::CaseInsensitive);
    try {
      linha(QStringLiteral("   ") + e.Message(), clRed);
    } catch (const Exception&) {
    }
    // The error ends here and the method returns normally; this text is how EnviarNFCe learns of
    // it.
    r.descricaoRetorno = e.Message();
  }
  // Restores the tape's format in case Linha threw before its own reset.
  if (fita) {
    fita->SelAttributes()->SetColor(clBlack);
    fita->SelAttributes()->SetStyle(0);
  }
  // The closing lines are best effort: a log failure here must not hide the result of a send that
  // is already over.
  try {
    linha(QStringLiteral(" "));
    linha(QStringLiteral("Término do Envio da ") + palavra + QStringLiteral(" a SEFAZ"));
    linha(kSeparador);
  } catch (const Exception&) {
  }
}

}  // namespace edoc
