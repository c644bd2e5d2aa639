#include "platform/vendor/NFeXml.h"

#include <pugixml.hpp>

#include <QRegularExpression>

#include <map>
#include <memory>
#include <set>

#include "platform/rtl/SysUtils.h"
#include "platform/vendor/NFeLeiaute_p.h"
#include "platform/vendor/Tx2.h"

namespace vendor::nfe {

namespace {

[[noreturn]] void recusa(const QString& documento, const QString& problema) {
  throw Exception(QStringLiteral("NF-e %1: %2").arg(documento, problema));
}

QString nomeCampo(const No* n) { return QStringLiteral("%1 (%2)").arg(n->nome, n->id); }

// One occurrence of a group while the text is read.
struct Inst {
  const No* no = nullptr;
  std::map<const No*, QString> valores;     // elements and attributes
  std::map<QString, QString> escolha;       // a choice: upper-case id -> value
  std::map<QString, int> linhaEscolha;
  std::map<const No*, std::vector<std::unique_ptr<Inst>>> filhos;
  int item = 0;  // the det it lies in, for messages

  Inst* novo(const No* n) {
    auto i = std::make_unique<Inst>();
    i->no = n;
    i->item = item;
    Inst* p = i.get();
    filhos[n].push_back(std::move(i));
    return p;
  }
  Inst* ultimo(const No* n) {
    auto it = filhos.find(n);
    return it == filhos.end() || it->second.empty() ? nullptr : it->second.back().get();
  }
};

struct Quadro {
  Inst* inst;
  std::set<const No*> criados;  // repeatable groups opened inside this block
};

bool ancestral(const No* a, const No* n) {
  for (const No* p = n; p; p = p->pai)
    if (p == a) return true;
  return false;
}

class Conversor {
public:
  explicit Conversor(const Leiaute& l) : l_(l) {}

  NFeConvertida converter(const tx2::Bloco& doc) {
    raiz_ = std::make_unique<Inst>();
    raiz_->no = l_.raiz;
    documento_ = QStringLiteral("do bloco da linha %1").arg(doc.linha);
    for (const auto& c : doc.campos)
      if (c.id.compare(QLatin1String("ID_A03"), Qt::CaseInsensitive) == 0 && c.valor.trimmed().size() > 3)
        documento_ = c.valor.trimmed().mid(3);
    pilha_.clear();
    pilha_.push_back({raiz_.get(), {}});
    ler(doc);
    ajustarDestinatario();
    fundirDrawback();
    ajustarPagamentos();
    ajustarDevolucao();
    ajustarIcmsSt(*raiz_);
    NFeConvertida out;
    out.ajustes = std::move(ajustes_);
    QByteArray xml = "<NFe xmlns=\"";
    xml += kNamespace;
    xml += "\">";
    escrever(*raiz_, xml);
    xml += "</NFe>";
    out.xml = xml;
    out.chave = documento_;
    return out;
  }

private:
  void ler(const tx2::Bloco& b) {
    for (const auto& e : b.ordem) {
      if (e.campo >= 0) campo(b.campos[size_t(e.campo)]);
      else bloco(b.blocos[size_t(e.bloco)]);
    }
  }

  // The same blocks open again and again (one ITEM per item): each name is looked up once.
  const No* grupoDoBloco(const tx2::Bloco& b) {
    auto& conhecidos = grupos_[b.parte ? 1 : 0];
    auto it = conhecidos.find(b.nome);
    if (it == conhecidos.end()) it = conhecidos.emplace(b.nome, procurarGrupo(b)).first;
    return it->second;
  }

  const No* procurarGrupo(const tx2::Bloco& b) {
    const QString nome = b.nome;
    if (!b.parte && nome.compare(QLatin1String("ITEM"), Qt::CaseInsensitive) == 0) return porNome("det");
    if (!b.parte && nome.compare(QLatin1String("COBRANCA"), Qt::CaseInsensitive) == 0) return porNome("cobr");
    for (const auto& n : l_.nos) {
      if (n->elemento) continue;
      if (n->parte.compare(nome, Qt::CaseInsensitive) == 0 || (b.parte && n->nome.compare(nome, Qt::CaseInsensitive) == 0))
        return n.get();
    }
    recusa(documento_, QStringLiteral("bloco \"%1\" da linha %2 não pertence ao leiaute da NF-e 4.00.")
                           .arg(b.nome).arg(b.linha));
  }

  // The recipient is identified by exactly one of CNPJ, CPF and idEstrangeiro. The builders
  // write a blank CNPJ for a recipient abroad or without a tax id: beside another id it goes,
  // alone it becomes the empty foreign id the schema accepts.
  void ajustarDestinatario() {
    const No* dest = porNome("dest");
    Inst* d = dest ? raiz_->ultimo(dest) : nullptr;
    if (!d) return;
    auto filho = [&](const char* nome) -> const No* {
      for (const No* f : dest->filhos)
        if (f->nome == QLatin1String(nome)) return f;
      return nullptr;
    };
    const No* cnpj = filho("CNPJ");
    const No* cpf = filho("CPF");
    const No* estrangeiro = filho("idEstrangeiro");
    auto it = d->valores.find(cnpj);
    if (it == d->valores.end() || !it->second.isEmpty()) return;
    const bool outro = d->valores.count(estrangeiro) || (d->valores.count(cpf) && !d->valores.at(cpf).isEmpty());
    d->valores.erase(it);
    if (!outro) d->valores[estrangeiro] = QString();
  }

  // The paying institution's CNPJ and state go together: a CNPJ whose state is unknown is
  // left out rather than making the payment invalid.
  void ajustarPagamentos() {
    const No* pag = porNome("pag");
    const No* detPag = porNome("detPag");
    Inst* p = pag ? raiz_->ultimo(pag) : nullptr;
    if (!p || !detPag) return;
    const No *cnpj = nullptr, *uf = nullptr;
    for (const No* f : detPag->filhos) {
      if (f->nome == QLatin1String("CNPJPag")) cnpj = f;
      if (f->nome == QLatin1String("UFPag")) uf = f;
    }
    auto it = p->filhos.find(detPag);
    if (it == p->filhos.end()) return;
    for (auto& d : it->second)
      if (d->valores.count(cnpj) && !d->valores.count(uf)) d->valores.erase(cnpj);
  }

  // A returned item's group demands the returned IPI; the builders leave a zero out, so an
  // item returned without IPI gets it as 0.00.
  void ajustarDevolucao() {
    const No* det = porNome("det");
    const No* devol = porNome("impostoDevol");
    if (!det || !devol) return;
    const No *ipi = nullptr, *vIPIDevol = nullptr;
    for (const No* f : devol->filhos)
      if (f->nome == QLatin1String("IPI")) ipi = f;
    if (!ipi) return;
    for (const No* f : ipi->filhos)
      if (f->nome == QLatin1String("vIPIDevol")) vIPIDevol = f;
    auto itens = raiz_->filhos.find(det);
    if (!vIPIDevol || itens == raiz_->filhos.end()) return;
    for (auto& item : itens->second) {
      Inst* d = item->ultimo(devol);
      if (d && !d->ultimo(ipi)) d->novo(ipi)->valores[vIPIDevol] = QStringLiteral("0.00");
    }
  }

  // The builders write the ST value of the families 90 and 900 as "0.00" even without ST; the
  // schema takes the ST fields together or not at all, so a zero with no ST mode is left out.
  static void ajustarIcmsSt(Inst& i) {
    auto st = i.escolha.find(QStringLiteral("N23"));
    if (st != i.escolha.end() && !i.escolha.count(QStringLiteral("N18")) && !i.escolha.count(QStringLiteral("N21"))) {
      bool numero = false;
      if (st->second.toDouble(&numero) == 0.0 && numero) {
        i.linhaEscolha.erase(st->first);
        i.escolha.erase(st);
      }
    }
    for (auto& [no, lista] : i.filhos)
      for (auto& f : lista) ajustarIcmsSt(*f);
  }

  const No* porNome(const char* nome) {
    for (const auto& n : l_.nos)
      if (n->nome == QLatin1String(nome)) return n.get();
    return nullptr;
  }

  // The deepest open occurrence under which `alvo` lies, and the groups between them made.
  Inst* descer(const No* alvo, int linha, const QString& id) {
    size_t q = pilha_.size();
    while (q > 0 && !ancestral(pilha_[q - 1].inst->no, alvo->pai)) --q;
    if (q == 0) recusa(documento_, QStringLiteral("campo %1 da linha %2 fora do seu grupo.").arg(id).arg(linha));
    Quadro& quadro = pilha_[q - 1];
    Inst* inst = quadro.inst;
    std::vector<const No*> caminho;
    for (const No* p = alvo->pai; p != inst->no; p = p->pai) caminho.insert(caminho.begin(), p);
    for (const No* g : caminho) {
      if (g->pai && g->pai->escolha) break;  // values of a choice live at the choice
      Inst* prox = inst->ultimo(g);
      if (!prox || (g->repete && !quadro.criados.count(g))) {
        prox = inst->novo(g);
        if (g->repete) quadro.criados.insert(g);
      }
      inst = prox;
    }
    return inst;
  }

  void bloco(const tx2::Bloco& b) {
    const No* g = grupoDoBloco(b);
    Inst* pai = descer(g, b.linha, b.nome);
    Inst* inst = g->repete ? pai->novo(g) : (pai->ultimo(g) ? pai->ultimo(g) : pai->novo(g));
    if (g->nome == QLatin1String("det")) inst->item = ++itens_;
    pilha_.push_back({inst, {}});
    ler(b);
    pilha_.pop_back();
  }

  void campo(const tx2::Campo& c) {
    const QString idU = c.id.toUpper();
    if (l_.foraDoLeiaute.count(idU)) return;
    if (!c.id.contains(u'_')) {
      // Settings that travel with the document (printer, e-mail) are not layout fields.
      static const QStringList ajustes = {QStringLiteral("impressora"), QStringLiteral("EmailDestinatario"),
                                         QStringLiteral("EmailCCo"),  QStringLiteral("Assunto"),
                                         QStringLiteral("Texto"),     QStringLiteral("AnexaPDF")};
      for (const QString& a : ajustes)
        if (a.compare(c.id, Qt::CaseInsensitive) == 0) {
          ajustes_.emplace_back(a, c.valor);
          return;
        }
      recusa(documento_, QStringLiteral("campo %1 da linha %2 desconhecido no leiaute da NF-e 4.00.").arg(c.id).arg(c.linha));
    }
    const QString id = idU.mid(idU.indexOf(u'_') + 1);
    const QString valor = c.valor.trimmed();
    auto e = l_.escolhaDoId.find(id);
    if (e != l_.escolhaDoId.end()) {
      const No* escolha = e->second;
      Inst* pai = descer(escolha, c.linha, c.id);
      Inst* inst = pai->ultimo(escolha) ? pai->ultimo(escolha) : pai->novo(escolha);
      inst->escolha[id] = valor;
      inst->linhaEscolha[id] = c.linha;
      return;
    }
    auto it = l_.porId.find(id);
    if (it == l_.porId.end())
      recusa(documento_, QStringLiteral("campo %1 da linha %2 desconhecido no leiaute da NF-e 4.00.").arg(c.id).arg(c.linha));
    const No* n = it->second;
    if (id == QLatin1String("X34")) {
      // The seals of a volume travel as one text: one lacres per number.
      Inst* vol = descer(n->pai, c.linha, c.id);
      static const QRegularExpression separador(QStringLiteral("[,;/]"));
      for (const QString& lacre : valor.split(separador, Qt::SkipEmptyParts))
        if (!lacre.trimmed().isEmpty()) vol->novo(n->pai)->valores[n] = lacre.trimmed();
      return;
    }
    Inst* inst = descer(n, c.linha, c.id);
    inst->valores[n] = valor;
  }

  // The item's export fields name its drawback as a plain line and again inside the export
  // part: that is one detExport, not a second one holding the number alone.
  void fundirDrawback() {
    const No* det = porNome("det");
    const No* prod = porNome("prod");
    const No* detExport = porNome("detExport");
    if (!det || !prod || !detExport) return;
    const No* nDraw = nullptr;
    for (const No* f : detExport->filhos)
      if (f->nome == QLatin1String("nDraw")) nDraw = f;
    auto itens = raiz_->filhos.find(det);
    if (itens == raiz_->filhos.end()) return;
    for (auto& item : itens->second) {
      Inst* p = item->ultimo(prod);
      if (!p) continue;
      auto ex = p->filhos.find(detExport);
      if (ex == p->filhos.end()) continue;
      auto& lista = ex->second;
      auto so = [&](const std::unique_ptr<Inst>& i) {
        return i->filhos.empty() && i->valores.size() == 1 && i->valores.count(nDraw);
      };
      for (size_t a = 0; a < lista.size();) {
        bool repetido = false;
        if (so(lista[a]))
          for (size_t b = 0; b < lista.size(); ++b)
            if (b != a && lista[b]->valores.count(nDraw) && lista[b]->valores.at(nDraw) == lista[a]->valores.at(nDraw) &&
                (!so(lista[b]) || b > a))
              repetido = true;
        if (repetido) lista.erase(lista.begin() + long(a));
        else ++a;
      }
    }
  }

  static void escapar(const QString& v, QByteArray& out) {
    const QByteArray u = v.toUtf8();
    qsizetype desde = 0;
    for (qsizetype k = 0; k < u.size(); ++k) {
      const char* troca = nullptr;
      switch (u[k]) {
        case '&': troca = "&amp;"; break;
        case '<': troca = "&lt;"; break;
        case '>': troca = "&gt;"; break;
        case '"': troca = "&quot;"; break;
        default: continue;
      }
      out.append(u.constData() + desde, k - desde);
      out += troca;
      desde = k + 1;
    }
    out.append(u.constData() + desde, u.size() - desde);
  }

  QString ondeItem(const Inst& i) const {
    return i.item > 0 ? QStringLiteral(" do item %1").arg(i.item) : QString();
  }

  void escrever(const Inst& i, QByteArray& out) {
    out += '<';
    out += i.no->nome8;
    for (const No* f : i.no->filhos) {
      if (!f->atributo) continue;
      auto v = i.valores.find(f);
      if (v == i.valores.end()) continue;
      out += ' ';
      out += f->nome8;
      out += "=\"";
      escapar(v->second, out);
      out += '"';
    }
    out += '>';
    conteudo(i, out);
    out += "</";
    out += i.no->nome8;
    out += '>';
  }

  void conteudo(const Inst& i, QByteArray& out) {
    for (const No* f : i.no->filhos) {
      if (f->atributo) continue;
      if (f->elemento) {
        auto v = i.valores.find(f);
        if (v == i.valores.end()) continue;
        out += '<';
        out += f->nome8;
        out += '>';
        escapar(v->second, out);
        out += "</";
        out += f->nome8;
        out += '>';
        continue;
      }
      auto fs = i.filhos.find(f);
      if (fs == i.filhos.end()) continue;
      for (const auto& filho : fs->second) {
        if (f->escolha) escreverEscolha(*filho, out);
        else escrever(*filho, out);
      }
    }
  }

  void escreverEscolha(const Inst& i, QByteArray& out) {
    const No* c = i.no;
    const No* variante = nullptr;
    QString chave;
    for (const No* v : c->filhos) {
      auto s = i.escolha.find(v->quandoIdU);
      if (s == i.escolha.end()) continue;
      chave = v->quandoId;
      if (!v->quandoValores.contains(s->second)) continue;
      if (!v->comId.isEmpty()) {
        if (!i.escolha.count(v->comIdU)) continue;
        variante = v;
        break;
      }
      if (!variante) variante = v;
    }
    if (!variante) {
      const QString valor = chave.isEmpty() ? QString() : i.escolha.at(chave.toUpper());
      recusa(documento_, chave.isEmpty()
                             ? QStringLiteral("grupo %1%2 sem o código de situação tributária que escolhe o seu grupo.")
                                   .arg(c->nome, ondeItem(i))
                             : QStringLiteral("código %1 do campo %2%3 sem grupo %4 no leiaute.")
                                   .arg(valor, chave, ondeItem(i), c->nome));
    }
    std::set<QString> usados;
    QByteArray corpo;
    for (const No* f : variante->filhos) {
      for (const QString& id : f->idsU) {
        auto v = i.escolha.find(id);
        if (v == i.escolha.end()) continue;
        usados.insert(v->first);
        corpo += '<';
        corpo += f->nome8;
        corpo += '>';
        escapar(v->second, corpo);
        corpo += "</";
        corpo += f->nome8;
        corpo += '>';
      }
    }
    for (const auto& [id, valor] : i.escolha)
      if (!usados.count(id))
        recusa(documento_, QStringLiteral("campo %1 (%2)%3 não pertence ao grupo %4.")
                               .arg(l_.porId.at(id)->nome, id, ondeItem(i), variante->nome));
    if (!c->transparente) out += '<' + c->nome8 + '>';
    out += '<' + variante->nome8 + '>' + corpo + "</" + variante->nome8 + '>';
    if (!c->transparente) out += "</" + c->nome8 + '>';
  }

  const Leiaute& l_;
  std::unique_ptr<Inst> raiz_;
  std::vector<Quadro> pilha_;
  QString documento_;
  int itens_ = 0;
  std::vector<std::pair<QString, QString>> ajustes_;
  std::map<QString, const No*> grupos_[2];  // block name -> its group; [1]: PARTE= blocks
};

// ---- the schema check on the XML ----

class Verificador {
public:
  Verificador(const Leiaute& l, QString documento) : l_(l), documento_(std::move(documento)) {}

  void grupo(const pugi::xml_node& x, const No* n, const QString& onde) {
    for (const No* f : n->filhos) {
      if (!f->atributo) continue;
      const pugi::xml_attribute a = x.attribute(f->nome8.constData());
      if (!a) {
        if (f->obrigatorio) falta(f, onde);
        continue;
      }
      valor(f, QString::fromUtf8(a.value()), onde);
    }
    pugi::xml_node c = primeiro(x.first_child());
    for (const No* f : n->filhos) {
      if (f->atributo) continue;
      int vezes = 0;
      while (c && casa(c, f)) {
        ++vezes;
        if (vezes > 1 && !f->repete)
          recusa(documento_, QStringLiteral("elemento %1 repetido%2.").arg(nomeCampo(f), onde));
        const bool det = f->nome8 == "det";
        const QString doItem =
            det ? QStringLiteral(" do item %1").arg(QString::fromUtf8(c.attribute("nItem").value())) : QString();
        const QString& aqui = det ? doItem : onde;
        if (f->elemento) {
          if (primeiro(c.first_child()))
            recusa(documento_, QStringLiteral("elemento %1%2 não pode ter elementos dentro.").arg(nomeCampo(f), aqui));
          valor(f, QString::fromUtf8(c.text().get()), aqui);
        } else if (f->escolha) {
          escolha(c, f, aqui);
        } else {
          grupo(c, f, aqui);
        }
        c = primeiro(c.next_sibling());
      }
      if (vezes == 0 && f->obrigatorio) falta(f, onde);
    }
    if (c)
      recusa(documento_, QStringLiteral("elemento %1 fora de ordem ou não previsto no grupo %2%3.")
                             .arg(QString::fromUtf8(c.name()), n->nome, onde));
  }

private:
  static pugi::xml_node primeiro(pugi::xml_node c) {
    while (c && c.type() != pugi::node_element) c = c.next_sibling();
    return c;
  }

  static bool casa(const pugi::xml_node& c, const No* f) {
    const char* nome = c.name();
    if (!f->escolha || !f->transparente) return f->nome8 == nome;
    for (const No* v : f->filhos)
      if (v->nome8 == nome) return true;
    return false;
  }

  void escolha(const pugi::xml_node& c, const No* f, const QString& onde) {
    const pugi::xml_node v = f->transparente ? c : primeiro(c.first_child());
    if (!v) recusa(documento_, QStringLiteral("grupo %1%2 vazio.").arg(f->nome, onde));
    const QString nome = QString::fromUtf8(v.name());
    for (const No* var : f->filhos)
      if (var->nome == nome) {
        grupo(v, var, onde);
        if (!f->transparente && primeiro(v.next_sibling()))
          recusa(documento_, QStringLiteral("grupo %1%2 com mais de um grupo dentro.").arg(f->nome, onde));
        return;
      }
    recusa(documento_, QStringLiteral("elemento %1 não previsto no grupo %2%3.").arg(nome, f->nome, onde));
  }

  void falta(const No* f, const QString& onde) {
    recusa(documento_, QStringLiteral("%1 %2%3 obrigatório não informado.")
                           .arg(f->elemento ? QStringLiteral("campo") : QStringLiteral("grupo"), nomeCampo(f), onde));
  }

  void valor(const No* f, const QString& v, const QString& onde) {
    if (!ValorAtendeTipo(f->tipo, v))
      recusa(documento_, QStringLiteral("valor \"%1\" do campo %2%3 fora do formato do leiaute.")
                             .arg(v.left(60), nomeCampo(f), onde));
  }

  const Leiaute& l_;
  QString documento_;
};

QString texto(const pugi::xml_node& n, const char* caminho) {
  return QString::fromUtf8(n.first_element_by_path(caminho).text().get());
}

void validarChave(const pugi::xml_node& inf, const QString& documento) {
  const QString id = QString::fromUtf8(inf.attribute("Id").value());
  const QString chave = id.mid(3);
  auto ruim = [&](const QString& campo, const QString& porque) {
    recusa(documento, QStringLiteral("chave de acesso inválida: %1 (%2).").arg(porque, campo));
  };
  if (chave.size() != 44) ruim(QStringLiteral("Id"), QStringLiteral("não tem 44 dígitos"));
  if (DigitoChave(chave.left(43)) != chave.mid(43, 1).toInt())
    ruim(QStringLiteral("cDV"), QStringLiteral("dígito verificador não confere"));
  const QString dhEmi = texto(inf, "ide/dhEmi");
  const QString emitente =
      texto(inf, "emit/CNPJ").isEmpty() ? texto(inf, "emit/CPF").rightJustified(14, u'0') : texto(inf, "emit/CNPJ");
  const struct {
    const char* campo;
    int pos, tam;
    QString valor;
  } partes[] = {
      {"cUF", 0, 2, texto(inf, "ide/cUF")},
      {"dhEmi", 2, 4, dhEmi.mid(2, 2) + dhEmi.mid(5, 2)},
      {"CNPJ", 6, 14, emitente},
      {"mod", 20, 2, texto(inf, "ide/mod")},
      {"serie", 22, 3, texto(inf, "ide/serie").rightJustified(3, u'0')},
      {"nNF", 25, 9, texto(inf, "ide/nNF").rightJustified(9, u'0')},
      {"tpEmis", 34, 1, texto(inf, "ide/tpEmis")},
      {"cNF", 35, 8, texto(inf, "ide/cNF")},
      {"cDV", 43, 1, texto(inf, "ide/cDV")},
  };
  for (const auto& p : partes)
    if (chave.mid(p.pos, p.tam) != p.valor)
      ruim(QString::fromLatin1(p.campo), QStringLiteral("a chave traz %1 e o campo %2").arg(chave.mid(p.pos, p.tam), p.valor));
}

}  // namespace

int DigitoChave(const QString& chave43) {
  int soma = 0, peso = 2;
  for (int i = int(chave43.size()) - 1; i >= 0; --i) {
    soma += chave43[i].digitValue() * peso;
    peso = peso == 9 ? 2 : peso + 1;
  }
  const int resto = soma % 11;
  return resto < 2 ? 0 : 11 - resto;
}

std::vector<NFeConvertida> ConverterTx2(const QString& texto, bool* ignorarModo) {
  const tx2::Texto t = tx2::Ler(texto);
  if (ignorarModo) {
    *ignorarModo = false;
    for (const auto& d : t.diretivas)
      if (d.id.compare(QLatin1String("ignorarmodo"), Qt::CaseInsensitive) == 0)
        *ignorarModo = d.valor.trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
  }
  if (t.documentos.empty()) throw Exception(QStringLiteral("TX2 sem documento: nenhum bloco INCLUIR ... SALVAR."));
  std::vector<NFeConvertida> out;
  const Leiaute& l = LeiauteNFe();
  for (const auto& doc : t.documentos) {
    if (!doc.nome.isEmpty() || doc.parte)
      throw Exception(QStringLiteral("TX2 inválido na linha %1: o documento abre com \"INCLUIR\", não com \"INCLUIR%2\".")
                          .arg(doc.linha)
                          .arg(doc.nome));
    Conversor c(l);
    NFeConvertida n = c.converter(doc);
    ValidarNFe(n.xml);
    out.push_back(std::move(n));
  }
  return out;
}

QByteArray MontarLote(const std::vector<QByteArray>& nfes, const QString& idLote, bool sincrono) {
  QByteArray xml = "<enviNFe xmlns=\"";
  xml += kNamespace;
  xml += "\" versao=\"4.00\"><idLote>" + idLote.toUtf8() + "</idLote><indSinc>" + (sincrono ? "1" : "0") +
         "</indSinc>";
  for (const QByteArray& n : nfes) {
    QByteArray s = n;
    if (s.startsWith("<?xml")) s = s.mid(s.indexOf("?>") + 2);
    xml += s.trimmed();
  }
  xml += "</enviNFe>";
  return xml;
}

void ValidarNFe(const QByteArray& xml) {
  pugi::xml_document d;
  const auto r = d.load_buffer(xml.constData(), size_t(xml.size()), pugi::parse_default, pugi::encoding_utf8);
  if (!r) throw Exception(QStringLiteral("NF-e com XML mal formado: %1.").arg(QString::fromUtf8(r.description())));
  pugi::xml_node nfe = d.document_element();
  if (QByteArray(nfe.name()) != "NFe") nfe = nfe.child("NFe");
  if (!nfe) throw Exception(QStringLiteral("XML sem o elemento NFe."));
  const pugi::xml_node inf = nfe.child("infNFe");
  QString documento = QString::fromUtf8(inf.attribute("Id").value()).mid(3);
  if (documento.isEmpty()) documento = QStringLiteral("sem chave");
  if (!inf) recusa(documento, QStringLiteral("grupo infNFe (A01) obrigatório não informado."));
  if (QByteArray(nfe.attribute("xmlns").value()) != kNamespace)
    recusa(documento, QStringLiteral("elemento NFe fora do namespace %1.").arg(QString::fromLatin1(kNamespace)));
  for (pugi::xml_node c = nfe.first_child(); c; c = c.next_sibling()) {
    if (c.type() != pugi::node_element) continue;
    const QByteArray nome = c.name();
    if (nome != "infNFe" && nome != "infNFeSupl" && nome != "Signature")
      recusa(documento, QStringLiteral("elemento %1 não previsto em NFe.").arg(QString::fromUtf8(nome)));
  }
  const Leiaute& l = LeiauteNFe();
  Verificador(l, documento).grupo(inf, l.raiz, QString());
  validarChave(inf, documento);
}

}  // namespace vendor::nfe
