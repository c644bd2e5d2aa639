/*
 * Reads the XML answers of the Sefaz services into result records and turns their codes and dates
 * into the forms the managers keep. Each LerRetorno reader parses into a document of its own,
 * fills a fresh record from the elements it knows by name, adds the raw text and assigns the
 * caller's record last. Blank text therefore leaves that record untouched, and so does a parse
 * error, which raises. Elements are visited in document order and a repeated one overwrites the
 * earlier, so several readers depend on the order of the reply. The functions after the readers
 * classify codes, format instants and recognise contingency answers.
 */
#include "module/edoc_control/U_RetornoSefaz.h"

#include <pugixml.hpp>

#include <functional>

#include "platform/rtl/Instante.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"

namespace {

using No = pugi::xml_node;

// A null node or an element without text gives an empty string, so callers need not test whether
// the element exists.
QString valorRetornoSefaz(const No& n) { return QString::fromUtf8(n.text().get()); }
QString nome(const No& n) { return QString::fromUtf8(n.name()); }

// Non-element nodes are skipped; an element without child elements, or a null node, gives a null
// node.
No primeiroElemento(const No& n) {
  No c = n.first_child();
  while (c && c.type() != pugi::node_element) c = c.next_sibling();
  return c;
}

// Direct children only, in document order. A null node makes no call at all, so lookups that found
// nothing can be passed on unchecked.
template <typename F>
void paraCadaFilho(const No& n, F f) {
  for (No c = n.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element) f(c);
}

// The children of an element's first child (infProt, infEvento, ...).
template <typename F>
void paraCadaDentro(const No& n, F f) {
  // Only the first child element is opened: anything beside it, such as a signature following
  // infProt, is never read.
  paraCadaFilho(primeiroElemento(n), f);
}

// A new list on every call, so the entries filled by LerRetornoRecibo do not share one list among
// themselves.
std::shared_ptr<TStringList> lista(const QString& texto) {
  auto l = std::make_shared<TStringList>();
  l->SetText(texto);
  return l;
}

// The document's root, or a null node when the text has none. Raises on other errors.
No raizDe(pugi::xml_document& d, const QString& texto) {
  // The caller owns the document because the nodes are only handles into it. The buffer may die on
  // return, since load_buffer parses a copy.
  const QByteArray b = texto.toUtf8();
  const pugi::xml_parse_result r = d.load_buffer(b.constData(), size_t(b.size()), pugi::parse_default, pugi::encoding_utf8);
  // An empty reply has no root: nothing to read. Loose text is not XML.
  if (r.status == pugi::status_no_document_element && texto.trimmed().isEmpty()) return {};
  // Text holding only an XML declaration also ends here, as it is not blank yet has no root. The
  // reported position counts bytes of the UTF-8 buffer from 0, so an accented letter before it
  // counts as two.
  if (!r) throw Exception(QStringLiteral("XML de retorno inválido: %1 (posição %2).").arg(QString::fromUtf8(r.description())).arg(r.offset));
  return d.document_element();
}

// A missing child reads as empty text, the same as a child without content.
QString filhoValor(const No& n, const char* nomeFilho) { return valorRetornoSefaz(n.child(nomeFilho)); }

// The event type of an event reply: tpEvento among its first child's children.
QString tipoEvento(const No& ev) { return valorRetornoSefaz(primeiroElemento(ev).child("tpEvento")); }

// A type that is missing or not numeric matches no event, because the conversion flag is tested
// before the number.
bool eventoE(const No& ev, int tipo) {
  bool ok = false;
  const int t = tipoEvento(ev).trimmed().toInt(&ok);
  return ok && t == tipo;
}

}  // namespace

// For replies whose answer sits directly under the root. The reason goes to descricaoRetorno here,
// whereas LerRetornoProtocolo puts the root's reason in descricaoSituacao.
void LerRetornoSefaz(const QString& aXml, TRetornoManager& aRetorno) {
  pugi::xml_document d;
  const No raiz = raizDe(d, aXml);
  if (!raiz) return;
  TRetornoManager r;
  paraCadaFilho(raiz, [&](const No& c) {
    if (nome(c) == u"xMotivo") r.descricaoRetorno = valorRetornoSefaz(c);
    else if (nome(c) == u"cStat") r.situacao = valorRetornoSefaz(c);
  });
  r.XML = lista(aXml);
  aRetorno = r;
}

// Handles the receipt of an asynchronous send (infRec) as well as the protocols of NF-e, CT-e and
// MDF-e, told apart by the name of the root's child.
void LerRetornoProtocolo(const QString& aXml, TRetornoManager& aRetorno) {
  pugi::xml_document d;
  const No raiz = raizDe(d, aXml);
  if (!raiz) return;
  TRetornoManager r;
  // Fetched before the loop, so the root's status and reason are known wherever they stand among
  // the children.
  const QString cStatRaiz = filhoValor(raiz, "cStat"), xMotivoRaiz = filhoValor(raiz, "xMotivo");
  paraCadaFilho(raiz, [&](const No& c) {
    // The root's pair is the starting value for each child, and only protNFe replaces it with its
    // own. With 104 at the root and 100 in a closing protNFe, situacao ends as 100; for protMDFe
    // and protCTe it remains the root's.
    r.situacao = cStatRaiz;
    r.descricaoSituacao = xMotivoRaiz;
    const QString n = nome(c);
    if (n == u"infRec") {
      r.recibo = filhoValor(c, "nRec");
    } else if (n == u"protMDFe" || n == u"protCTe") {
      // Both protocols have the same shape and differ in the name of the key element, so one
      // branch serves the two.
      const char* chave = n == u"protMDFe" ? "chMDFe" : "chCTe";
      paraCadaDentro(c, [&](const No& i) {
        if (nome(i) == QLatin1String(chave)) r.chaveAcesso = valorRetornoSefaz(i);
        else if (nome(i) == u"nProt") r.protocolo = valorRetornoSefaz(i);
        else if (nome(i) == u"dhRecbto") r.dataAutorizacao = FormatarDataHoraRetorno(valorRetornoSefaz(i));
      });
    } else if (n == u"protNFe") {
      paraCadaDentro(c, [&](const No& i) {
        const QString m = nome(i);
        if (m == u"chNFe") r.chaveAcesso = valorRetornoSefaz(i);
        else if (m == u"nProt") r.protocolo = valorRetornoSefaz(i);
        else if (m == u"dhRecbto") r.dataAutorizacao = FormatarDataHoraRetorno(valorRetornoSefaz(i));
        else if (m == u"nRec") r.recibo = valorRetornoSefaz(i);
        else if (m == u"xMotivo") r.descricaoSituacao = valorRetornoSefaz(i);
        else if (m == u"cStat") r.situacao = valorRetornoSefaz(i);
      });
      // A reply that brings the protocol without a receipt number uses the protocol as receipt. It
      // runs after the whole protNFe is read, and a number already taken from infRec or nRec is
      // kept.
      if (!r.protocolo.isEmpty() && !r.dataAutorizacao.isEmpty() && r.recibo.isEmpty()) r.recibo = r.protocolo;
    }
  });
  r.XML = lista(aXml);
  aRetorno = r;
}

// Accepts two shapes: infEvento directly under a retEventoCTe root, or a retEnvEvento below the
// root holding retEvento and infEvento. The first fills the key and descricaoSituacao; the second
// leaves the key empty and puts the reason in descricaoRetorno.
void LerRetornoEventoCTe(const QString& aXml, TRetornoManager& aRetorno) {
  pugi::xml_document d;
  const No raiz = raizDe(d, aXml);
  if (!raiz) return;
  TRetornoManager r;
  paraCadaFilho(raiz, [&](const No& c) {
    if (nome(c) == u"infEvento" && nome(raiz) == u"retEventoCTe") {
      paraCadaFilho(c, [&](const No& i) {
        const QString m = nome(i);
        if (m == u"chCTe") r.chaveAcesso = valorRetornoSefaz(i);
        else if (m == u"nProt") r.protocolo = valorRetornoSefaz(i);
        else if (m == u"dhRegEvento") r.dataAutorizacao = FormatarDataHoraRetorno(valorRetornoSefaz(i));
        else if (m == u"cStat") r.situacao = valorRetornoSefaz(i);
        else if (m == u"xMotivo") r.descricaoSituacao = valorRetornoSefaz(i);
      });
    } else if (nome(c) == u"retEnvEvento") {
      // With several retEvento the values of the last one remain, since all write to the same
      // record.
      paraCadaFilho(c, [&](const No& ev) {
        if (nome(ev) != u"retEvento") return;
        paraCadaFilho(ev, [&](const No& inf) {
          if (nome(inf) != u"infEvento") return;
          paraCadaFilho(inf, [&](const No& i) {
            const QString m = nome(i);
            if (m == u"xMotivo") r.descricaoRetorno = valorRetornoSefaz(i);
            else if (m == u"cStat") r.situacao = valorRetornoSefaz(i);
            else if (m == u"dhRegEvento") r.dataAutorizacao = FormatarDataHoraRetorno(valorRetornoSefaz(i));
            else if (m == u"nProt") r.protocolo = valorRetornoSefaz(i);
          });
        });
      });
    }
  });
  r.XML = lista(aXml);
  aRetorno = r;
}

// Merges the document's current status, its authorisation and its later events into one record.
// Authorisation, cancellation and closing have separate protocol and date fields, so an event does
// not erase the authorisation.
void LerRetornoConsulta(const QString& aXml, TRetornoManager& aRetorno) {
  pugi::xml_document d;
  const No raiz = raizDe(d, aXml);
  if (!raiz) return;
  TRetornoManager r;
  QString statusRaiz;
  // Shared by the three document kinds, which differ only in the key's element name. It leaves
  // situacao alone, so the status still comes from the root or the protocol.
  auto cancelamento = [&](const No& ev, const char* chave) {
    paraCadaDentro(ev, [&](const No& i) {
      const QString m = nome(i);
      if (m == QLatin1String(chave)) r.chaveAcesso = valorRetornoSefaz(i);
      else if (m == u"nProt") r.protocoloCancelamento = valorRetornoSefaz(i);
      else if (m == u"dhRegEvento") r.dataCancelamento = FormatarDataHoraRetorno(valorRetornoSefaz(i));
    });
  };
  paraCadaFilho(raiz, [&](const No& c) {
    const QString n = nome(c);
    if (n == u"cStat") {
      r.situacao = valorRetornoSefaz(c);
      // Kept apart from r.situacao for the test at protNFe, which works only if cStat comes before
      // protNFe in the reply.
      statusRaiz = valorRetornoSefaz(c).trimmed();
    } else if (n == u"xMotivo") {
      r.descricaoSituacao = valorRetornoSefaz(c);
    } else if (n == u"chNFe") {
      r.chaveAcesso = valorRetornoSefaz(c);
    } else if (n == u"nProt") {
      r.protocolo = valorRetornoSefaz(c);
    } else if (n == u"dhRecbto") {
      r.dataAutorizacao = FormatarDataHoraRetorno(valorRetornoSefaz(c));
    } else if (n == u"protNFe") {
      // For a cancelled document the protocol still carries the status of its authorisation. With
      // 101 at the root and 100 inside protNFe, skipping the block keeps situacao at 101; the
      // protocol and date inside it are not read either.
      if (statusRaiz == u"101" || statusRaiz == u"151" || statusRaiz == u"155") return;
      paraCadaDentro(c, [&](const No& i) {
        const QString m = nome(i);
        if (m == u"chNFe") r.chaveAcesso = valorRetornoSefaz(i);
        else if (m == u"nProt") r.protocolo = valorRetornoSefaz(i);
        else if (m == u"dhRecbto") r.dataAutorizacao = FormatarDataHoraRetorno(valorRetornoSefaz(i));
        else if (m == u"cStat") r.situacao = valorRetornoSefaz(i);
        else if (m == u"xMotivo") r.descricaoSituacao = valorRetornoSefaz(i);
      });
    } else if (n == u"retCancNFe") {
      // The cancellation answer that is not an event: its nProt and dhRecbto belong to the
      // cancellation, so they go to the cancellation fields and not to protocolo and
      // dataAutorizacao.
      paraCadaDentro(c, [&](const No& i) {
        const QString m = nome(i);
        if (m == u"chNFe") r.chaveAcesso = valorRetornoSefaz(i);
        else if (m == u"nProt") r.protocoloCancelamento = valorRetornoSefaz(i);
        else if (m == u"dhRecbto") r.dataCancelamento = FormatarDataHoraRetorno(valorRetornoSefaz(i));
      });
    } else if (n == u"protMDFe" || n == u"protCTe") {
      const char* chave = n == u"protMDFe" ? "chMDFe" : "chCTe";
      // The protocol's own cStat and xMotivo are not read here, so the situation of an MDF-e or
      // CT-e stays the one given at the root.
      paraCadaDentro(c, [&](const No& i) {
        if (nome(i) == QLatin1String(chave)) r.chaveAcesso = valorRetornoSefaz(i);
        else if (nome(i) == u"nProt") r.protocolo = valorRetornoSefaz(i);
        else if (nome(i) == u"dhRecbto") r.dataAutorizacao = FormatarDataHoraRetorno(valorRetornoSefaz(i));
      });
    } else if (n == u"procEventoNFe") {
      paraCadaFilho(c, [&](const No& ev) {
        // The type test keeps other events out: a correction letter (110110) also has a protocol
        // and a date, which would otherwise be taken for those of a cancellation.
        if (nome(ev) == u"retEvento" && eventoE(ev, 110111)) cancelamento(ev, "chNFe");
      });
    } else if (n == u"procEventoCTe") {
      paraCadaFilho(c, [&](const No& ev) {
        if (nome(ev) == u"retEventoCTe" && eventoE(ev, 110111)) cancelamento(ev, "chCTe");
      });
    } else if (n == u"procEventoMDFe") {
      paraCadaFilho(c, [&](const No& ev) {
        if (nome(ev) != u"retEventoMDFe") return;
        // An MDF-e can be cancelled (110111) or closed (110112); each type has its own pair of
        // fields, and other types are ignored.
        if (eventoE(ev, 110111)) cancelamento(ev, "chMDFe");
        else if (eventoE(ev, 110112))
          paraCadaDentro(ev, [&](const No& i) {
            const QString m = nome(i);
            if (m == u"chMDFe") r.chaveAcesso = valorRetornoSefaz(i);
            else if (m == u"nProt") r.protocoloEncerramento = valorRetornoSefaz(i);
            else if (m == u"dhRegEvento") r.dataEncerramento = FormatarDataHoraRetorno(valorRetornoSefaz(i));
          });
      });
    } else if (n == u"retEnvEvento") {
      paraCadaFilho(c, [&](const No& ev) {
        if (nome(ev) != u"retEvento") return;
        // Here the event's cStat and xMotivo do replace the root's, unlike in the procEvento
        // branches.
        paraCadaDentro(ev, [&](const No& i) {
          const QString m = nome(i);
          if (m == u"cStat") r.situacao = valorRetornoSefaz(i);
          else if (m == u"xMotivo") r.descricaoSituacao = valorRetornoSefaz(i);
          else if (m == u"chNFe") r.chaveAcesso = valorRetornoSefaz(i);
          else if (m == u"nProt") r.protocoloCancelamento = valorRetornoSefaz(i);
          else if (m == u"dhRegEvento") r.dataCancelamento = FormatarDataHoraRetorno(valorRetornoSefaz(i));
        });
      });
    }
  });
  r.XML = lista(aXml);
  aRetorno = r;
}

// Reads a batch reply: the header fields once, then one entry per protocol. aQuantidade is the
// number of documents expected and fixes the size of protNFe.
void LerRetornoRecibo(const QString& aXml, int aQuantidade, TRetornoRecibo& aRecibo) {
  pugi::xml_document d;
  const No raiz = raizDe(d, aXml);
  if (!raiz) return;
  TRetornoRecibo r;
  // A negative quantity counts as 0. With 3 expected and two protNFe in the reply the third entry
  // stays blank; with 1 expected the second protNFe is ignored.
  r.protNFe.resize(size_t(std::max(aQuantidade, 0)));
  size_t proximo = 0;
  paraCadaFilho(raiz, [&](const No& c) {
    const QString n = nome(c);
    if (n == u"nRec") r.nRec = valorRetornoSefaz(c);
    else if (n == u"cStat") r.cStat = valorRetornoSefaz(c);
    else if (n == u"xMotivo") r.xMotivo = valorRetornoSefaz(c);
    else if (n == u"dhRecbto") r.dhRecbto = FormatarDataHoraRetorno(valorRetornoSefaz(c));
    else if (n == u"protNFe" && proximo < r.protNFe.size()) {
      // Entries are filled in the order of the reply, so chaveAcesso identifies the document. The
      // reference stays valid because the vector is not resized after this point.
      TRetornoManager& e = r.protNFe[proximo++];
      paraCadaDentro(c, [&](const No& i) {
        const QString m = nome(i);
        if (m == u"chNFe") e.chaveAcesso = valorRetornoSefaz(i);
        else if (m == u"cStat") e.situacao = valorRetornoSefaz(i);
        else if (m == u"nProt") e.protocolo = valorRetornoSefaz(i);
        else if (m == u"dhRecbto") e.dataAutorizacao = FormatarDataHoraRetorno(valorRetornoSefaz(i));
        else if (m == u"xMotivo") e.descricaoSituacao = valorRetornoSefaz(i);
      });
      // Every entry keeps the text of the whole batch reply, not just its own protocol.
      e.XML = lista(aXml);
    }
  });
  aRecibo = r;
}

// Three shapes are accepted under the root: retEnvEvento with its retEvento, infEvento directly,
// or retEvento directly. The first leaves the event's cStat in codigoRetorno, the other two in
// situacao; in all of them nProt and dhRegEvento go to the cancellation fields.
void LerRetornoEvento(const QString& aXml, TRetornoManager& aRetorno) {
  pugi::xml_document d;
  const No raiz = raizDe(d, aXml);
  if (!raiz) return;
  TRetornoManager r;
  paraCadaFilho(raiz, [&](const No& c) {
    const QString n = nome(c);
    if (n == u"retEnvEvento") {
      paraCadaFilho(c, [&](const No& ev) {
        if (nome(ev) != u"retEvento") return;
        // xMotivo replaces the description and xEvento is appended to it, so the order matters:
        // reason "M" followed by event "E" gives "M. E", while the reverse order leaves "M".
        paraCadaDentro(ev, [&](const No& i) {
          const QString m = nome(i);
          if (m == u"chNFe") r.chaveAcesso = valorRetornoSefaz(i);
          else if (m == u"cStat") r.codigoRetorno = valorRetornoSefaz(i);
          else if (m == u"nProt") r.protocoloCancelamento = valorRetornoSefaz(i);
          else if (m == u"dhRegEvento") r.dataCancelamento = FormatarDataHoraRetorno(valorRetornoSefaz(i));
          else if (m == u"xMotivo") r.descricaoRetorno = valorRetornoSefaz(i);
          else if (m == u"xEvento") r.descricaoRetorno = r.descricaoRetorno + QStringLiteral(". ") + valorRetornoSefaz(i);
        });
      });
    } else if (n == u"infEvento") {
      // The CT-e and MDF-e form: infEvento is already the root's child, so its fields are one
      // level higher than in the NF-e form.
      paraCadaFilho(c, [&](const No& i) {
        const QString m = nome(i);
        if (m == u"chCTe" || m == u"chMDFe") r.chaveAcesso = valorRetornoSefaz(i);
        else if (m == u"nProt") r.protocoloCancelamento = valorRetornoSefaz(i);
        else if (m == u"cStat") r.situacao = valorRetornoSefaz(i);
        else if (m == u"dhRegEvento") r.dataCancelamento = FormatarDataHoraRetorno(valorRetornoSefaz(i));
        else if (m == u"xMotivo") r.descricaoSituacao = valorRetornoSefaz(i);
      });
    } else if (n == u"retEvento") {
      // descricaoSituacao keeps the bare reason, while descricaoRetorno joins reason and event
      // name; xMotivo has to come first for the reason to be part of the joined text.
      paraCadaDentro(c, [&](const No& i) {
        const QString m = nome(i);
        if (m == u"chNFe") r.chaveAcesso = valorRetornoSefaz(i);
        else if (m == u"cStat") r.situacao = valorRetornoSefaz(i);
        else if (m == u"nProt") r.protocoloCancelamento = valorRetornoSefaz(i);
        else if (m == u"dhRegEvento") r.dataCancelamento = FormatarDataHoraRetorno(valorRetornoSefaz(i));
        else if (m == u"xMotivo") r.descricaoSituacao = valorRetornoSefaz(i);
        else if (m == u"xEvento") r.descricaoRetorno = r.descricaoSituacao + QStringLiteral(". ") + valorRetornoSefaz(i);
      });
      // Without an xEvento nothing has filled descricaoRetorno, so it takes the reason alone.
      if (!r.descricaoSituacao.trimmed().isEmpty() && r.descricaoRetorno.trimmed().isEmpty())
        r.descricaoRetorno = r.descricaoSituacao;
    }
  });
  r.XML = lista(aXml);
  aRetorno = r;
}

// Only infInut directly under the root is read. Its cStat goes to codigoRetorno and situacao stays
// unset, so the letter has to be derived from the code.
void LerRetornoInutilizacao(const QString& aXml, TRetornoManager& aRetorno) {
  pugi::xml_document d;
  const No raiz = raizDe(d, aXml);
  if (!raiz) return;
  TRetornoManager r;
  paraCadaFilho(raiz, [&](const No& c) {
    if (nome(c) != u"infInut") return;
    paraCadaFilho(c, [&](const No& i) {
      const QString m = nome(i);
      if (m == u"cStat") r.codigoRetorno = valorRetornoSefaz(i);
      else if (m == u"dhRecbto") r.dataAutorizacao = FormatarDataHoraRetorno(valorRetornoSefaz(i));
      else if (m == u"xMotivo") r.descricaoRetorno = valorRetornoSefaz(i);
      else if (m == u"nProt") r.protocolo = valorRetornoSefaz(i);
    });
  });
  r.XML = lista(aXml);
  aRetorno = r;
}

// Works in two passes: the event answers are collected first, then each becomes one entry, in the
// order of the reply. A reply without events gives an empty list.
void LerRetornoEventos(const QString& aXml, TRetEventos& aEventos) {
  pugi::xml_document d;
  const No raiz = raizDe(d, aXml);
  if (!raiz) return;
  // These handles point into the parsed document, so they may be used only while it is alive.
  std::vector<No> respostas;
  paraCadaFilho(raiz, [&](const No& c) {
    const QString n = nome(c);
    if (n == u"procEventoNFe" || n == u"procEventoCTe") {
      // The wrapper also holds the event as it was sent; only the element with the answer's name
      // is taken.
      const QString alvo = n == u"procEventoNFe" ? QStringLiteral("retEvento") : QStringLiteral("retEventoCTe");
      paraCadaFilho(c, [&](const No& ev) {
        if (nome(ev) == alvo) respostas.push_back(ev);
      });
    } else if (n == u"retEvento") {
      respostas.push_back(c);
    }
  });
  paraCadaFilho(raiz, [&](const No& c) {
    // Only the root's cStat counts, not that of an event. The exception leaves before the
    // assignment, so the events the caller already had are kept.
    if (nome(c) == u"cStat" && valorRetornoSefaz(c) == u"656") throw Exception(QStringLiteral("656 - Consumo Indevido"));
  });
  TRetEventos r;
  r.Eventos.resize(respostas.size());
  for (size_t k = 0; k < respostas.size(); ++k) {
    TRecEvento& e = r.Eventos[k];
    paraCadaDentro(respostas[k], [&](const No& i) {
      const QString m = nome(i);
      if (m == u"tpEvento") {
        // The raw code is kept next to its description because DescricaoTipoEvento gives an empty
        // text for types it does not list.
        e.codigoEvento = valorRetornoSefaz(i);
        e.evento = DescricaoTipoEvento(valorRetornoSefaz(i));
      } else if (m == u"nProt") e.protocolo = valorRetornoSefaz(i);
      else if (m == u"dhRegEvento") e.data = FormatarDataHoraRetorno(valorRetornoSefaz(i));
      else if (m == u"cStat") e.situacao = valorRetornoSefaz(i);
      else if (m == u"xMotivo") e.retorno = valorRetornoSefaz(i);
    });
  }
  r.Xml = lista(aXml);
  aEventos = r;
}

// Letter kept for a document's return code: 100 gives "A", 104 gives "P", 101 gives "C". A code
// that is not listed falls to "D", so a new code needs its own case to be treated otherwise.
QString SituacaoPorCodigoRetorno(int aCodigo) {
  switch (aCodigo) {
    case 103: case 104: case 105: case 204: case 501: return QStringLiteral("P");
    case 1: case 100: case 138: case 150: return QStringLiteral("A");
    case 3: case 101: case 135: case 151: case 155: return QStringLiteral("C");
    // 301-303 are denials of use as 110 is: read as typing they would be sent again.
    case 110: case 301: case 302: case 303: return QStringLiteral("G");
    case 132: return QStringLiteral("E");
    case 656: return QStringLiteral("X");
    default: return QStringLiteral("D");
  }
}

// Raises on a blank or non-numeric code. Converted quietly it would become 0, which
// SituacaoPorCodigoRetorno answers with "D" like a real code. Surrounding blanks are accepted: "
// 100 " gives 100.
int CodigoRetornoInteiro(const QString& aCodigo) {
  const QString c = aCodigo.trimmed();
  if (c.isEmpty()) throw Exception(QStringLiteral("Código de retorno (cStat) não informado na resposta da Sefaz."));
  bool ok = false;
  const int v = c.toInt(&ok);
  if (!ok) throw Exception(QStringLiteral("Código de retorno (cStat) \"%1\" não é numérico.").arg(c));
  return v;
}

// Classifies the event itself and not the document: 135 is "A" here, while
// SituacaoPorCodigoRetorno reads it as "C".
QString SituacaoEventoPorCodigoRetorno(int aCodigo) { return aCodigo == 135 ? QStringLiteral("A") : QStringLiteral("P"); }

// Works by position on yyyy-mm-ddThh:mm:ss and drops what follows the 19th character, without
// converting the time zone: "2024-05-07T10:20:30-03:00" gives "07/05/2024 10:20:30". Empty input
// gives only the separators, not an empty text.
QString FormatarDataHoraRetorno(const QString& aDataHora) {
  QString s = aDataHora.left(19);
  s.replace(u'T', u' ');
  return s.mid(8, 2) + u'/' + s.mid(5, 2) + u'/' + s.mid(0, 4) + u' ' + s.mid(11, 8);
}

QString FormatarDataHoraEvento(TDateTime aDataHora, const QString& aFuso) {
  // Minutes are written nn because mm means the month in these format strings. The offset is
  // appended exactly as received.
  return FormatDateTime(QStringLiteral("yyyy-mm-dd"), aDataHora) + u'T' + FormatDateTime(QStringLiteral("hh:nn:ss"), aDataHora) +
         aFuso;
}

THoraEvento HoraEventoEstado(TDateTime aServidor, const QString& aUF) {
  const QString texto = EscreverInstante(InstanteLocal(aServidor), TFormaInstante::Estado, aUF);
  // The first 19 characters are the length of yyyy-mm-ddThh:nn:ss; what follows them goes to the
  // second member.
  return {texto.left(19), texto.mid(19)};
}

QString ExtrairTextoEntre(const QString& aTexto, const QString& aInicio, const QString& aFim) {
  const int i = aTexto.indexOf(aInicio);
  if (i < 0) return {};
  // The extra 1 skips the character after aInicio, so the opening tag is passed without its ">".
  // With "<a>12</a>", "<a" and "</a>", inicio is 3 and fim is 5, which gives "12".
  const int inicio = i + aInicio.size() + 1;
  // The end mark is searched from the start of the text. If it is absent (-1), or its first
  // occurrence lies before the content, the result is empty.
  const int fim = aTexto.indexOf(aFim);
  if (fim < inicio) return {};
  return aTexto.mid(inicio, fim - inicio);
}

QString DescricaoTipoEvento(const QString& aTipoEvento) {
  switch (StrToInt(aTipoEvento.trimmed())) {
    case 110110: return QStringLiteral("Carta de Correção");
    case 110111: return QStringLiteral("Cancelamento");
    case 110112: return QStringLiteral("Encerramento");
    default: return {};
  }
}

namespace {
// Upper case of the letters a to z only, as the answer checks compare.
QString maiusculasAZ(const QString& s) {
  QString out = s;
  for (QChar& c : out)
    if (c >= u'a' && c <= u'z') c = QChar(c.unicode() - 32);
  return out;
}
}  // namespace

// The mode must match exactly in upper case, while the answer may come in any case. The marks are
// searched anywhere in the text, and an unknown mode gives false.
bool RetornoDeContingencia(const QString& aTexto, const QString& aModo) {
  const QString t = maiusculasAZ(aTexto);
  if (aModo == u"FS-DA") return t.contains(u"REGISTRADA") && t.contains(u"999");
  if (aModo == u"CONTINGENCIA") return t.contains(u"REGISTRADA");
  if (aModo == u"DPEC") return t.contains(u"DPEC") && t.contains(u"124") && t.contains(u"RECEBIDO");
  // EPEC also accepts an answer saying the event was sent: "ENVIAD" covers both ENVIADO and
  // ENVIADA. DPEC requires RECEBIDO.
  if (aModo == u"EPEC")
    return t.contains(u"EPEC") && t.contains(u"124") && (t.contains(u"RECEBIDO") || t.contains(u"ENVIAD"));
  return false;
}

// Rewrites the record of a document issued in contingency as still in processing. Key, protocols
// and dates are left as they were read.
void AplicarRetornoContingencia(TRetornoManager& aRetorno, const QString& aModo, bool aReconhecido) {
  // Placed before the return so that the advice also reaches an answer that was not recognised.
  // For a recognised one the description is replaced further down and the advice is lost.
  if (aRetorno.EPEC && aRetorno.codigoRetorno == u"468")
    aRetorno.descricaoRetorno += QStringLiteral("\rPor Favor Aguarde o Compartilhamento do Evento EPEC pela Sefaz Nacional e "
                                                "Realize a Trasmissão da NFe Novamente.");
  if (!aReconhecido) return;
  const bool registrada = aModo == u"FS-DA" || aModo == u"CONTINGENCIA";
  // The same codes RetornoDeContingencia looks for: 999 for FS-DA and CONTINGENCIA, 124 for the
  // other modes.
  aRetorno.codigoRetorno = registrada ? QStringLiteral("999") : QStringLiteral("124");
  aRetorno.situacao = QStringLiteral("P");
  aRetorno.descricaoSituacao = QStringLiteral("Processamento");
  // Only CONTINGENCIA speaks of an MDF-e; the other modes are appended to the NF-e text, so EPEC
  // gives "NFe emitida em Contingência EPEC".
  aRetorno.descricaoRetorno = aModo == u"CONTINGENCIA" ? QStringLiteral("MDFe emitido em Contingência")
                                                       : QStringLiteral("NFe emitida em Contingência ") + aModo;
  aRetorno.descricaoFormaEmissao = aModo;
}
