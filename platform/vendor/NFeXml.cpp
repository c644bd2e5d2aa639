/*
 * Turns TX2 text into NF-e 4.00 XML and checks NF-e XML against the same layout tree. For each
 * document of the text, a Conversor reads the fields into a tree of Inst occurrences, adjusts that
 * tree once it is complete, and writes it by walking the layout, so the output takes schema order
 * whatever order the text had. ValidarNFe parses the written XML afresh, walks it beside the
 * layout with a Verificador and then compares the access key with the fields it repeats. One
 * Memoria per call carries lookups and the last output size between documents. A refusal is thrown
 * as an Exception and ends the whole call.
 */
#include "platform/vendor/NFeXml.h"

#include <pugixml.hpp>

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <memory_resource>
#include <utility>

#include "platform/rtl/SysUtils.h"
#include "platform/vendor/NFeLeiaute_p.h"
#include "platform/vendor/Tx2.h"

namespace vendor::nfe {

namespace {

// Being noreturn, it can end a function that must return a value, as in procurarGrupo, and a
// switch case without a break, as in campo.
[[noreturn]] void recusa(const QString& documento, const QString& problema) {
  throw Exception(QStringLiteral("NF-e %1: %2").arg(documento, problema));
}

QString nomeCampo(const No* n) { return QStringLiteral("%1 (%2)").arg(n->nome, n->id); }

// One occurrence of a group while the text is read. A group holds few values and few kinds of
// child, so they sit in small vectors looked through in order. Values are views of the text's
// own fields (or of strings the converter keeps), and everything of a document is allocated
// from one arena dropped with it.
struct Inst {
  using Alocador = std::pmr::polymorphic_allocator<std::byte>;
  explicit Inst(Alocador a) : valores(a), escolha(a), filhos(a) {}

  const No* no = nullptr;
  // The text's document must outlive the occurrences, because a view keeps nothing alive.
  std::pmr::vector<std::pair<const No*, QStringView>> valores;  // elements and attributes
  struct Escolhido {
    int id;  // the layout's number of the upper-case id
    QStringView valor;
  };
  // Kept by id and not by node: which element a field becomes depends on the variant, and that is
  // known only once the whole choice has been read.
  std::pmr::vector<Escolhido> escolha;  // a choice's fields, one per id
  std::pmr::vector<std::pair<const No*, std::pmr::vector<Inst*>>> filhos;
  int item = 0;  // the det it lies in, for messages

  // Null means the field was not written, while an empty view means it was written blank;
  // ajustarDestinatario depends on the difference. The pointer goes stale once a value is added or
  // erased.
  const QStringView* valor(const No* n) const {
    for (const auto& [k, v] : valores)
      if (k == n) return &v;
    return nullptr;
  }
  bool tem(const No* n) const { return valor(n) != nullptr; }
  // A field written twice keeps its last value.
  void definir(const No* n, QStringView v) {
    for (auto& [k, atual] : valores)
      if (k == n) {
        atual = v;
        return;
      }
    valores.emplace_back(n, v);
  }
  void apagar(const No* n) {
    for (auto it = valores.begin(); it != valores.end(); ++it)
      if (it->first == n) {
        valores.erase(it);
        return;
      }
  }
  const Escolhido* escolhido(int id) const {
    for (const Escolhido& e : escolha)
      if (e.id == id) return &e;
    return nullptr;
  }
  void escolher(int id, QStringView v) {
    for (Escolhido& e : escolha)
      if (e.id == id) {
        e.valor = v;
        return;
      }
    escolha.push_back({id, v});
  }
  const std::pmr::vector<Inst*>* de(const No* n) const {
    for (const auto& [k, lista] : filhos)
      if (k == n) return &lista;
    return nullptr;
  }
  std::pmr::vector<Inst*>* de(const No* n) {
    return const_cast<std::pmr::vector<Inst*>*>(std::as_const(*this).de(n));
  }
  // The last occurrence is the one that later fields still add to.
  Inst* ultimo(const No* n) const {
    const auto* lista = de(n);
    return lista && !lista->empty() ? lista->back() : nullptr;
  }
};

// One open block on the converter's stack. The list of created groups lets descer tell the block's
// first field of a repeatable group, which opens a new occurrence, from its later ones, which join
// it.
struct Quadro {
  Inst* inst;
  std::vector<const No*> criados;  // repeatable groups opened inside this block
  bool criou(const No* n) const { return std::find(criados.begin(), criados.end(), n) != criados.end(); }
};

// A node counts as its own ancestor, so a field lying directly in the open block's group is found
// there. A null node gives false.
bool ancestral(const No* a, const No* n) {
  for (const No* p = n; p; p = p->pai)
    if (p == a) return true;
  return false;
}

// What a field id, as written, stands for: the same ids come once per item, so each is read
// against the layout once per text.
struct Resolvido {
  // Fora is an id that is known and dropped silently, while Desconhecido makes campo refuse the
  // document.
  enum Tipo { Fora, Ajuste, Desconhecido, Escolha, Lacres, Elemento } tipo = Desconhecido;
  const No* no = nullptr;  // the choice or the element
  int id = -1;             // a choice's field: the layout's number of its id
  QString ajuste;          // the setting's own name
};

struct Memoria {
  QHash<QString, Resolvido> campos;
  // Two maps, because one name can resolve differently: a PARTE= block may also match a group by
  // its element name, a plain block only by its part name.
  std::map<QString, const No*> grupos[2];  // block name -> its group; [1]: PARTE= blocks
  qsizetype tamanho = 64 * 1024;           // of the last document written
};

// The document's XML, appended to one buffer that grows by doubling; sized to what was written
// at the end.
class Escrita {
public:
  // The array's size serves as capacity and n_ as the length written, so the bytes past n_ mean
  // nothing until fechar cuts them off.
  explicit Escrita(qsizetype reserva) { b_.resize(std::max<qsizetype>(reserva, 1024)); }
  // Reserves n bytes, which the caller must fill completely, and the pointer lasts only until the
  // next call, which may move the buffer. With 1000 of 1024 bytes used, asking for 100 grows the
  // buffer to 2048; a request larger than the doubling gets exactly the room it needs.
  char* abrir(qsizetype n) {
    if (n_ + n > b_.size()) b_.resize(std::max(b_.size() * 2, n_ + n));
    char* p = b_.data() + n_;
    n_ += n;
    return p;
  }
  Escrita& operator+=(char c) {
    *abrir(1) = c;
    return *this;
  }
  Escrita& operator+=(const QByteArray& t) {
    std::memcpy(abrir(t.size()), t.constData(), size_t(t.size()));
    return *this;
  }
  template <size_t N>
  Escrita& operator+=(const char (&t)[N]) {
    // N counts the literal's terminating zero, which must not reach the XML.
    std::memcpy(abrir(qsizetype(N - 1)), t, N - 1);
    return *this;
  }
  // Hands the buffer over, so nothing may be appended afterwards.
  QByteArray fechar() {
    b_.resize(n_);
    return std::move(b_);
  }

private:
  QByteArray b_;
  qsizetype n_ = 0;
};

class Conversor {
public:
  Conversor(const Leiaute& l, Memoria& m) : l_(l), m_(m) {}

  NFeConvertida converter(const tx2::Bloco& doc) {
    raiz_ = criar(l_.raiz, 0);
    documento_ = QStringLiteral("do bloco da linha %1").arg(doc.linha);
    // Looked up ahead of the reading so that refusals raised during it can already name the key.
    // The first three characters of the value are a prefix and are cut; without a longer value the
    // block's line number stays as the label.
    for (const auto& c : doc.campos)
      if (c.id.compare(QLatin1String("ID_A03"), Qt::CaseInsensitive) == 0 && c.valor.trimmed().size() > 3)
        documento_ = c.valor.trimmed().mid(3);
    pilha_.clear();
    // The root's frame stays at the bottom of the stack, so a field outside the open blocks can
    // still find its place from the root.
    pilha_.push_back({raiz_, {}});
    ler(doc);
    // The adjustments judge what is absent as well as what is present, so they must wait until the
    // whole document has been read, and they must come before the writing.
    ajustarDestinatario();
    fundirDrawback();
    ajustarPagamentos();
    ajustarDevolucao();
    ajustarIcmsSt(*raiz_);
    NFeConvertida out;
    out.ajustes = std::move(ajustes_);
    // An eighth more than the previous document took, so that similar documents seldom make the
    // buffer grow: the starting 65536 bytes reserve 73728.
    Escrita xml(m_.tamanho + m_.tamanho / 8);
    xml += "<NFe xmlns=\"";
    xml += QByteArray(kNamespace);
    xml += "\">";
    escrever(*raiz_, xml);
    xml += "</NFe>";
    out.xml = xml.fechar();
    m_.tamanho = out.xml.size();
    out.chave = documento_;
    return out;
  }

private:
  // Never destroyed: what an occurrence holds lives in the arena too.
  Inst* criar(const No* n, int item) {
    // The occurrence's vectors get the same arena as the occurrence itself; memory taken elsewhere
    // would leak, since no destructor runs.
    Inst* i = new (arena_.allocate(sizeof(Inst), alignof(Inst))) Inst(Inst::Alocador(&arena_));
    i->no = n;
    i->item = item;
    return i;
  }
  // For values that are not a stretch of the text itself. A deque does not move its elements as it
  // grows, and the string lives as long as the converter, so the view stays good.
  QStringView guardar(QString s) { return proprios_.emplace_back(std::move(s)); }
  // Adds an occurrence even when the group already has one; whether to reuse is the caller's
  // decision. The item number is inherited, so setting it on det is enough for everything created
  // below.
  Inst* novo(Inst* pai, const No* n) {
    Inst* i = criar(n, pai->item);
    if (auto* lista = pai->de(n)) lista->push_back(i);
    else {
      auto& novoGrupo = pai->filhos.emplace_back();
      novoGrupo.first = n;
      novoGrupo.second.push_back(i);
    }
    return i;
  }

  // Fields and blocks are taken interleaved as the text has them, because the occurrences open at
  // that moment decide where a field lands. An entry with a negative campo is a block.
  void ler(const tx2::Bloco& b) {
    for (const auto& e : b.ordem) {
      if (e.campo >= 0) campo(b.campos[size_t(e.campo)]);
      else bloco(b.blocos[size_t(e.bloco)]);
    }
  }

  // The same blocks open again and again (one ITEM per item): each name is looked up once.
  const No* grupoDoBloco(const tx2::Bloco& b) {
    auto& conhecidos = m_.grupos[b.parte ? 1 : 0];
    auto it = conhecidos.find(b.nome);
    // An unknown name throws inside procurarGrupo, so a null group is not stored here.
    if (it == conhecidos.end()) it = conhecidos.emplace(b.nome, procurarGrupo(b)).first;
    return it->second;
  }

  // ITEM and COBRANCA are matched first, as block names with a fixed group. Otherwise the first
  // node in layout order wins, and elements are passed over because a block can only open a group.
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
    const QStringView* v = d->valor(cnpj);
    // A CNPJ that was not written, or that has content, needs no adjustment; only the blank one
    // goes on.
    if (!v || !v->isEmpty()) return;
    const QStringView* vCpf = d->valor(cpf);
    // A foreign id counts even when it is blank, since blank is a value it may have.
    const bool outro = d->tem(estrangeiro) || (vCpf && !vCpf->isEmpty());
    d->apagar(cnpj);
    // The empty view still counts as a written value, so the element comes out with nothing
    // between its tags.
    if (!outro) d->definir(estrangeiro, QStringView());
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
    const auto* lista = p->de(detPag);
    if (!lista) return;
    // Each payment is judged by itself, so one without a state does not cost the others their
    // CNPJ.
    for (Inst* d : *lista)
      if (d->tem(cnpj) && !d->tem(uf)) d->apagar(cnpj);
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
    const auto* itens = raiz_->de(det);
    if (!vIPIDevol || !itens) return;
    for (Inst* item : *itens) {
      Inst* d = item->ultimo(devol);
      // Only an item that has the return group but no IPI group in it is touched. The literal
      // lives as long as the program, so its view needs no guardar.
      if (d && !d->ultimo(ipi)) novo(d, ipi)->definir(vIPIDevol, u"0.00");
    }
  }

  // The builders write the ST value of the families 90 and 900 as "0.00" even without ST; the
  // schema takes the ST fields together or not at all, so a zero with no ST mode is left out.
  void ajustarIcmsSt(Inst& i) {
    // Looks for N23 in a choice that has neither N18 nor N21. Occurrences that are not choices
    // hold no such fields and are only passed through on the way down.
    const Inst::Escolhido* st = i.escolhido(n23_);
    if (st && !i.escolhido(n18_) && !i.escolhido(n21_)) {
      bool numero = false;
      if (st->valor.toDouble(&numero) == 0.0 && numero) i.escolha.erase(i.escolha.begin() + (st - i.escolha.data()));
    }
    for (auto& [no, lista] : i.filhos)
      for (Inst* f : lista) ajustarIcmsSt(*f);
  }

  // Takes the first node of that name in the layout's list, whatever its kind, or null when there
  // is none.
  const No* porNome(const char* nome) {
    for (const auto& n : l_.nos)
      if (n->nome == QLatin1String(nome)) return n.get();
    return nullptr;
  }

  // The deepest open occurrence under which `alvo` lies, and the groups between them made.
  Inst* descer(const No* alvo, int linha, const QString& id) {
    // The search goes from the innermost block outwards, so a field of an outer group may come
    // while an inner block is still open. It does not close the inner block: the next field starts
    // from the top of the stack again.
    size_t q = pilha_.size();
    while (q > 0 && !ancestral(pilha_[q - 1].inst->no, alvo->pai)) --q;
    if (q == 0) recusa(documento_, QStringLiteral("campo %1 da linha %2 fora do seu grupo.").arg(id).arg(linha));
    Quadro& quadro = pilha_[q - 1];
    Inst* inst = quadro.inst;
    const No* caminho[32];  // the layout is far shallower
    int k = 0;
    // Collected from the target upwards, hence read back from the end below. The target itself is
    // not on the path; its caller stores or creates it.
    for (const No* p = alvo->pai; p != inst->no && k < 32; p = p->pai) caminho[k++] = p;
    while (k > 0) {
      const No* g = caminho[--k];
      // Here g is a variant of a choice, and which variant applies is settled only in
      // escreverEscolha, so the descent stops at the choice.
      if (g->pai && g->pai->escolha) break;  // values of a choice live at the choice
      Inst* prox = inst->ultimo(g);
      // An existing occurrence of a repeatable group may come from an earlier block. The first
      // field of this block therefore opens a second one and notes it in criados; the block's next
      // field for that group finds the note and joins the same occurrence.
      if (!prox || (g->repete && !quadro.criou(g))) {
        prox = novo(inst, g);
        if (g->repete) quadro.criados.push_back(g);
      }
      inst = prox;
    }
    return inst;
  }

  void bloco(const tx2::Bloco& b) {
    const No* g = grupoDoBloco(b);
    Inst* pai = descer(g, b.linha, b.nome);
    // A repeatable group gets a new occurrence per block. Any other is reused, so a block adds to
    // what earlier plain fields or an earlier block of the same group already put there.
    Inst* inst = g->repete ? novo(pai, g) : (pai->ultimo(g) ? pai->ultimo(g) : novo(pai, g));
    // Must be set before the block is read, since the occurrences made inside copy the number.
    if (g->nome8 == "det") inst->item = ++itens_;
    pilha_.push_back({inst, {}});
    ler(b);
    pilha_.pop_back();
  }

  // The key is the id as written, so two spellings differing in case are two entries with the same
  // meaning. The returned reference is good until the next insertion, which is why campo uses it
  // up before another field is resolved.
  const Resolvido& resolver(const QString& idTexto) {
    auto it = m_.campos.constFind(idTexto);
    if (it != m_.campos.cend()) return *it;
    Resolvido r;
    const QString idU = idTexto.toUpper();
    // Compared as a whole id, prefix included, and before anything else, so such a field is
    // dropped even if the part after the underscore is a layout id.
    if (l_.foraDoLeiaute.count(idU)) {
      r.tipo = Resolvido::Fora;
    } else if (!idTexto.contains(u'_')) {
      // Settings that travel with the document (printer, e-mail) are not layout fields.
      static const QStringList ajustes = {QStringLiteral("impressora"), QStringLiteral("EmailDestinatario"),
                                         QStringLiteral("EmailCCo"),  QStringLiteral("Assunto"),
                                         QStringLiteral("Texto"),     QStringLiteral("AnexaPDF")};
      for (const QString& a : ajustes)
        if (a.compare(idTexto, Qt::CaseInsensitive) == 0) {
          r.tipo = Resolvido::Ajuste;
          r.ajuste = a;
          break;
        }
    } else {
      // Only what follows the first underscore identifies the field: "ID_A03" gives "A03".
      const QString id = idU.mid(idU.indexOf(u'_') + 1);
      auto e = l_.escolhaDoId.find(id);
      auto n = l_.porId.find(id);
      // The choice is asked first because its ids are found in porId too, where escreverEscolha
      // takes their names from; taken as a plain element, the field would miss the choice of
      // variant.
      if (e != l_.escolhaDoId.end()) {
        r.tipo = Resolvido::Escolha;
        r.no = e->second;
        r.id = l_.numero(id);
      } else if (n != l_.porId.end()) {
        r.tipo = id == QLatin1String("X34") ? Resolvido::Lacres : Resolvido::Elemento;
        r.no = n->second;
      }
    }
    return *m_.campos.insert(idTexto, std::move(r));
  }

  void campo(const tx2::Campo& c) {
    const Resolvido& r = resolver(c.id);
    switch (r.tipo) {
      case Resolvido::Fora: return;
      // The setting keeps its value exactly as written, whereas layout values are trimmed.
      case Resolvido::Ajuste: ajustes_.emplace_back(r.ajuste, c.valor); return;
      case Resolvido::Desconhecido:
        recusa(documento_, QStringLiteral("campo %1 da linha %2 desconhecido no leiaute da NF-e 4.00.").arg(c.id).arg(c.linha));
      case Resolvido::Escolha: {
        Inst* pai = descer(r.no, c.linha, c.id);
        // The fields of one choice arrive one at a time and must gather in a single occurrence, or
        // the variant could not see them together.
        Inst* inst = pai->ultimo(r.no) ? pai->ultimo(r.no) : novo(pai, r.no);
        inst->escolher(r.id, QStringView(c.valor).trimmed());
        return;
      }
      case Resolvido::Lacres: {
        // The seals of a volume travel as one text: one lacres per number.
        const No* n = r.no;
        // Aiming at the lacres group, not at the element in it, makes the descent stop at the
        // volume, where each seal then gets its own group. "A1; A2,," gives two groups, A1 and A2,
        // because empty pieces are skipped.
        Inst* vol = descer(n->pai, c.linha, c.id);
        static const QRegularExpression separador(QStringLiteral("[,;/]"));
        for (const QString& lacre : c.valor.trimmed().split(separador, Qt::SkipEmptyParts))
          if (!lacre.trimmed().isEmpty()) novo(vol, n->pai)->definir(n, guardar(lacre.trimmed()));
        return;
      }
      case Resolvido::Elemento: descer(r.no, c.linha, c.id)->definir(r.no, QStringView(c.valor).trimmed()); return;
    }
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
    const auto* itens = raiz_->de(det);
    if (!itens) return;
    for (Inst* item : *itens) {
      Inst* p = item->ultimo(prod);
      if (!p) continue;
      auto* ex = p->de(detExport);
      if (!ex) continue;
      auto& lista = *ex;
      // True for an occurrence holding the drawback number and nothing else. If the layout had no
      // nDraw, the null pointer would match no value and nothing would be merged.
      auto so = [&](const Inst* i) { return i->filhos.empty() && i->valores.size() == 1 && i->tem(nDraw); };
      // A bare occurrence goes when another has the same number and is either fuller or later. Of
      // bare, full, bare with one number only the full one stays; of two bare ones the second
      // stays. After an erase the index stands still, as the next occurrence has moved into its
      // place.
      for (size_t a = 0; a < lista.size();) {
        bool repetido = false;
        if (so(lista[a]))
          for (size_t b = 0; b < lista.size(); ++b)
            if (b != a && lista[b]->tem(nDraw) && *lista[b]->valor(nDraw) == *lista[a]->valor(nDraw) &&
                (!so(lista[b]) || b > a))
              repetido = true;
        if (repetido) lista.erase(lista.begin() + long(a));
        else ++a;
      }
    }
  }

  // The value in UTF-8 with the XML's five-character escapes; plain ASCII runs copied as they are.
  static void escapar(QStringView v, Escrita& out) {
    const char16_t* p = v.utf16();
    const qsizetype n = v.size();
    qsizetype k = 0;
    while (k < n) {
      qsizetype j = k;
      while (j < n && p[j] < 0x80 && p[j] != u'&' && p[j] != u'<' && p[j] != u'>' && p[j] != u'"') ++j;
      if (j > k) {
        char* d = out.abrir(j - k);
        // Below 0x80 a UTF-16 unit and its UTF-8 byte have the same value, so narrowing is enough.
        for (qsizetype i = k; i < j; ++i) *d++ = char(p[i]);
      }
      if (j == n) break;
      switch (p[j]) {
        case u'&': out += "&amp;"; ++j; break;
        case u'<': out += "&lt;"; ++j; break;
        case u'>': out += "&gt;"; ++j; break;
        case u'"': out += "&quot;"; ++j; break;
        default: {
          // The whole non-ASCII run is converted at once, so a surrogate pair is not split. "São &
          // Cia" is written as "S", two bytes for "ã", "o ", "&amp;" and " Cia".
          qsizetype fim = j;
          while (fim < n && p[fim] >= 0x80) ++fim;
          out += v.mid(j, fim - j).toUtf8();
          j = fim;
        }
      }
      k = j;
    }
  }

  static void elemento(const QByteArray& nome, QStringView valor, Escrita& out) {
    out += '<';
    out += nome;
    out += '>';
    escapar(valor, out);
    out += "</";
    out += nome;
    out += '>';
  }

  QString ondeItem(const Inst& i) const {
    return i.item > 0 ? QStringLiteral(" do item %1").arg(i.item) : QString();
  }

  // Attributes sit among the layout's children but belong in the start tag, so they are written
  // here and skipped by conteudo. A missing one is not refused at this point; the check on the
  // finished XML reports it if it is mandatory.
  void escrever(const Inst& i, Escrita& out) {
    out += '<';
    out += i.no->nome8;
    for (const No* f : i.no->filhos) {
      if (!f->atributo) continue;
      const QStringView* v = i.valor(f);
      if (!v) continue;
      out += ' ';
      out += f->nome8;
      out += "=\"";
      escapar(*v, out);
      out += '"';
    }
    out += '>';
    conteudo(i, out);
    out += "</";
    out += i.no->nome8;
    out += '>';
  }

  void conteudo(const Inst& i, Escrita& out) {
    // The layout's children drive the loop, which is what gives schema order; the order in which
    // values were stored has no effect.
    for (const No* f : i.no->filhos) {
      if (f->atributo) continue;
      if (f->elemento) {
        if (const QStringView* v = i.valor(f)) elemento(f->nome8, *v, out);
        continue;
      }
      const auto* fs = i.de(f);
      if (!fs) continue;
      for (const Inst* filho : *fs) {
        if (f->escolha) escreverEscolha(*filho, out);
        else escrever(*filho, out);
      }
    }
  }

  void escreverEscolha(const Inst& i, Escrita& out) {
    const No* c = i.no;
    const No* variante = nullptr;
    QString chave;
    // Picks the variant by the value of its selecting field. A variant that also demands comId
    // wins at once when that field is present, even over an earlier plain match; otherwise the
    // first plain match is kept. chave remembers a selector that was seen, so the refusal can tell
    // a code without a group from a missing code.
    for (const No* v : c->filhos) {
      const Inst::Escolhido* s = i.escolhido(v->quandoIdN);
      if (!s) continue;
      chave = v->quandoId;
      if (!v->quandoValores.contains(s->valor)) continue;
      if (!v->comId.isEmpty()) {
        if (!i.escolhido(v->comIdN)) continue;
        variante = v;
        break;
      }
      if (!variante) variante = v;
    }
    if (!variante) {
      const QString valor = chave.isEmpty() ? QString() : i.escolhido(l_.numero(chave.toUpper()))->valor.toString();
      recusa(documento_, chave.isEmpty()
                             ? QStringLiteral("grupo %1%2 sem o código de situação tributária que escolhe o seu grupo.")
                                   .arg(c->nome, ondeItem(i))
                             : QStringLiteral("código %1 do campo %2%3 sem grupo %4 no leiaute.")
                                   .arg(valor, chave, ondeItem(i), c->nome));
    }
    // Every field must have its element in the variant; the first left over (in id order) is
    // named.
    // The fields used, by their place in the choice (a list only past 64 of them).
    std::uint64_t usados = 0;
    std::vector<bool> muitos(i.escolha.size() > 64 ? i.escolha.size() : 0);
    auto usar = [&](size_t k) { k < 64 ? void(usados |= std::uint64_t(1) << k) : void(muitos[k] = true); };
    auto usado = [&](size_t k) { return k < 64 ? (usados >> k & 1) != 0 : bool(muitos[k]); };
    if (!c->transparente) {
      out += '<';
      out += c->nome8;
      out += '>';
    }
    out += '<';
    out += variante->nome8;
    out += '>';
    for (const No* f : variante->filhos) {
      for (int id : f->idsN) {
        const Inst::Escolhido* v = i.escolhido(id);
        if (!v) continue;
        // The field's place is its distance from the start of the vector, so escolha must not
        // change while the variant is being written.
        usar(size_t(v - i.escolha.data()));
        elemento(f->nome8, v->valor, out);
      }
    }
    out += "</";
    out += variante->nome8;
    out += '>';
    if (!c->transparente) {
      out += "</";
      out += c->nome8;
      out += '>';
    }
    // An id's number follows the order of ids, so the smallest number left is the first id. The
    // check may come after the writing because the exception discards the buffer.
    int sobra = -1;
    for (size_t k = 0; k < i.escolha.size(); ++k)
      if (!usado(k) && (sobra < 0 || i.escolha[k].id < sobra)) sobra = i.escolha[k].id;
    if (sobra >= 0) {
      const QString& id = l_.ids[size_t(sobra)];
      recusa(documento_, QStringLiteral("campo %1 (%2)%3 não pertence ao grupo %4.")
                             .arg(l_.porId.at(id)->nome, id, ondeItem(i), variante->nome));
    }
  }

  const Leiaute& l_;
  Memoria& m_;
  std::pmr::monotonic_buffer_resource arena_{256 * 1024};  // the document's occurrences
  std::deque<QString> proprios_;  // values the converter made (seals one by one)
  // These are initialised through l_, which therefore has to be declared above them.
  const int n23_ = l_.numero(QStringLiteral("N23")), n18_ = l_.numero(QStringLiteral("N18")),
            n21_ = l_.numero(QStringLiteral("N21"));
  Inst* raiz_ = nullptr;
  std::vector<Quadro> pilha_;
  QString documento_;
  int itens_ = 0;
  std::vector<std::pair<QString, QString>> ajustes_;
};

// ---- the schema check on the XML ----

class Verificador {
public:
  Verificador(const Leiaute& l, QString documento) : l_(l), documento_(std::move(documento)) {}

  // Walks the XML's children and the layout's side by side, each moving only forward. With a
  // layout of A, B, C and B optional, the children A, C pass; for A, C, B the loop leaves B over,
  // and it is refused as out of order.
  void grupo(const pugi::xml_node& x, const No* n, const QString& onde) {
    for (const No* f : n->filhos) {
      if (!f->atributo) continue;
      const pugi::xml_attribute a = x.attribute(f->nome8.constData());
      if (!a) {
        if (f->obrigatorio) falta(f, onde);
        continue;
      }
      valor(f, a.value(), onde);
    }
    // Text and comments between elements are skipped and do not count as content.
    pugi::xml_node c = primeiro(x.first_child());
    for (const No* f : n->filhos) {
      if (f->atributo) continue;
      int vezes = 0;
      while (c && casa(c, f)) {
        ++vezes;
        if (vezes > 1 && !f->repete)
          recusa(documento_, QStringLiteral("elemento %1 repetido%2.").arg(nomeCampo(f), onde));
        const bool det = f->nome8 == "det";
        // The number comes from the XML's own nItem and not from a counter, so the message names
        // the item as the document does.
        const QString doItem =
            det ? QStringLiteral(" do item %1").arg(QString::fromUtf8(c.attribute("nItem").value())) : QString();
        const QString& aqui = det ? doItem : onde;
        if (f->elemento) {
          if (primeiro(c.first_child()))
            recusa(documento_, QStringLiteral("elemento %1%2 não pode ter elementos dentro.").arg(nomeCampo(f), aqui));
          valor(f, c.text().get(), aqui);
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

  // A transparent choice has no element of its own, so it is recognised by the name of one of its
  // variants.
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
        // Only a choice with its own element can hold a second variant; for a transparent one the
        // next sibling belongs to the group around it and is judged there.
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

  void valor(const No* f, const char* v, const QString& onde) {
    if (!ValorAtendeTipo(*f, v, std::strlen(v)))
      recusa(documento_, QStringLiteral("valor \"%1\" do campo %2%3 fora do formato do leiaute.")
                             .arg(QString::fromUtf8(v).left(60), nomeCampo(f), onde));
  }

  const Leiaute& l_;
  QString documento_;
};

// A path that does not exist gives an empty string.
QString texto(const pugi::xml_node& n, const char* caminho) {
  return QString::fromUtf8(n.first_element_by_path(caminho).text().get());
}

void validarChave(const pugi::xml_node& inf, const QString& documento) {
  const QString id = QString::fromUtf8(inf.attribute("Id").value());
  // What follows the three-character prefix must be the 44-digit key.
  const QString chave = id.mid(3);
  auto ruim = [&](const QString& campo, const QString& porque) {
    recusa(documento, QStringLiteral("chave de acesso inválida: %1 (%2).").arg(porque, campo));
  };
  if (chave.size() != 44) ruim(QStringLiteral("Id"), QStringLiteral("não tem 44 dígitos"));
  if (DigitoChave(chave.left(43)) != chave.mid(43, 1).toInt())
    ruim(QStringLiteral("cDV"), QStringLiteral("dígito verificador não confere"));
  const QString dhEmi = texto(inf, "ide/dhEmi");
  // The key has 14 places for the issuer, so an 11-digit CPF is filled with three zeros on the
  // left.
  const QString emitente =
      texto(inf, "emit/CNPJ").isEmpty() ? texto(inf, "emit/CPF").rightJustified(14, u'0') : texto(inf, "emit/CNPJ");
  // The pieces cover the key's 44 places without gaps. An emission date beginning "2024-05" gives
  // "2405", series 1 becomes "001" and number 123 becomes "000000123". Padding does not shorten,
  // so a value too long for its piece simply fails to match. The first piece that differs is the
  // one named.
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

// Modulo 11 with weights 2 to 9 repeating from the rightmost digit. For the digits 123 the sum is
// 3*2 + 2*3 + 1*4 = 16, the remainder 5 and the result 6. Remainders 0 and 1 would give 11 and 10,
// which are not single digits, so they become 0.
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
  // The pointer may be null when the caller does not want the mode. Without the directive it reads
  // false, and when the directive is repeated the last one decides.
  if (ignorarModo) {
    *ignorarModo = false;
    for (const auto& d : t.diretivas)
      if (d.id.compare(QLatin1String("ignorarmodo"), Qt::CaseInsensitive) == 0)
        *ignorarModo = d.valor.trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
  }
  if (t.documentos.empty()) throw Exception(QStringLiteral("TX2 sem documento: nenhum bloco INCLUIR ... SALVAR."));
  std::vector<NFeConvertida> out;
  const Leiaute& l = LeiauteNFe();
  // Shared by the documents of this call only; its node pointers refer to the layout, not to a
  // document.
  Memoria memoria;
  for (const auto& doc : t.documentos) {
    if (!doc.nome.isEmpty() || doc.parte)
      throw Exception(QStringLiteral("TX2 inválido na linha %1: o documento abre com \"INCLUIR\", não com \"INCLUIR%2\".")
                          .arg(doc.linha)
                          .arg(doc.nome));
    // A new converter per document starts the arena, the settings and the item count afresh. Its
    // views point into t, which lives until the function returns.
    Conversor c(l, memoria);
    NFeConvertida n = c.converter(doc);
    // The check reads the finished bytes, so it covers the adjustments and the writing as well as
    // the input. One refused document means that none is returned.
    ValidarNFe(n.xml);
    out.push_back(std::move(n));
  }
  return out;
}

QByteArray MontarLote(const std::vector<QByteArray>& nfes, const QString& idLote, bool sincrono) {
  // The 256 bytes leave room for the envelope around the documents.
  qsizetype tamanho = 256;
  for (const QByteArray& n : nfes) tamanho += n.size();
  QByteArray xml;
  xml.reserve(tamanho);
  xml += "<enviNFe xmlns=\"";
  xml += kNamespace;
  xml += "\" versao=\"4.00\"><idLote>";
  xml += idLote.toUtf8() + "</idLote><indSinc>" + (sincrono ? "1" : "0") + "</indSinc>";
  for (const QByteArray& n : nfes) {
    QByteArray s = n;
    // An XML declaration may stand only at the very start of a document, so it is cut before
    // embedding. Apart from that and the outer whitespace, the bytes are copied as given, without
    // parsing and writing them again.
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
  // Accepts NFe as the root or directly inside another root element.
  if (QByteArray(nfe.name()) != "NFe") nfe = nfe.child("NFe");
  if (!nfe) throw Exception(QStringLiteral("XML sem o elemento NFe."));
  const pugi::xml_node inf = nfe.child("infNFe");
  // Read before inf is tested, which works because pugixml gives an empty value for a null node;
  // the refusal below can then use the label.
  QString documento = QString::fromUtf8(inf.attribute("Id").value()).mid(3);
  if (documento.isEmpty()) documento = QStringLiteral("sem chave");
  if (!inf) recusa(documento, QStringLiteral("grupo infNFe (A01) obrigatório não informado."));
  if (QByteArray(nfe.attribute("xmlns").value()) != kNamespace)
    recusa(documento, QStringLiteral("elemento NFe fora do namespace %1.").arg(QString::fromLatin1(kNamespace)));
  // The siblings of infNFe are checked by name only; the layout walk below covers infNFe alone.
  for (pugi::xml_node c = nfe.first_child(); c; c = c.next_sibling()) {
    if (c.type() != pugi::node_element) continue;
    const QByteArray nome = c.name();
    if (nome != "infNFe" && nome != "infNFeSupl" && nome != "Signature")
      recusa(documento, QStringLiteral("elemento %1 não previsto em NFe.").arg(QString::fromUtf8(nome)));
  }
  const Leiaute& l = LeiauteNFe();
  // The key comes last, so the fields it is compared with have already passed the layout's format
  // check.
  Verificador(l, documento).grupo(inf, l.raiz, QString());
  validarChave(inf, documento);
}

}  // namespace vendor::nfe
