// Demo rows of the notification queue: the processes with their default senders, the
// predefined texts, the customers' addresses by kind and the installation's cipher key.
#include <string>

#include "suite/database/DemoAreas.h"
#include "suite/database/DemoValues_p.h"

namespace suite::database::demo {

namespace {
using sqlengine::Value;

// Seeds what the notification queue reads: a cipher key, a process with its sender, predefined
// texts and e-mail addresses by kind. notifications does the work; it turns customer codes into
// entity ids through clientEntity and hands those to address, which writes one row per call. The
// customers must already exist, since a code that is not found gives 0 and its addresses are
// skipped.
int64_t clientEntity(Context& c, int code) {
  sqlengine::Binds b;
  b.set("C", Value::integer(code));
  auto cur = c.db.query("select id_entidade from tavro_fin.cliente where codigo_cliente = :c", b);
  return cur->next() ? cur->value(0).asInt() : 0;
}

// A null kind is stored as a null tipo_mail; the test keeps the null pointer away from txt.
void address(Context& c, int64_t entity, const char* kind, const std::string& mail) {
  c.insert("tavro_ven.entidade_email", {{"id_entidade_email", whole(nextval(c, "tavro_ven.sq_entidade_email"))},
                                        {"id_entidade", whole(entity)},
                                        {"tipo_mail", kind ? txt(kind) : Value::null()},
                                        {"email", txt(mail)}});
}
}  // namespace

void notifications(Context& c) {
  // Written by the installation's setup; every workstation reads the same one.
  sqlengine::Binds key;
  key.set("K", Value::text("Boi Dourado: chave de cifra da instalacao demo1"));
  // Without a where clause the key goes into every row of the table, and an empty table stays
  // empty.
  c.db.execute("update tavro.config_tavro set chave_cifra_texto = :k", key);

  // Only process 2 is inserted here; two of the texts below belong to process 1, which is taken as
  // given.
  c.insert("tavro.processo_notificacao", {{"id_processo_notificacao", whole(2)},
                                          {"descricao", txt("Pedidos de compra")},
                                          {"remetente_default", txt("compras@boidourado.com.br")}});
  struct Text {
    int process;
    const char* subject;
    const char* message;
  };
  // Marks such as <NOME> and <LISTA_ANEXO> are stored as written; nothing here replaces them.
  static const Text kTexts[] = {
      {1, "Documentos fiscais de <NOME>",
       "Prezado cliente <NOME>,\nseguem anexos os documentos fiscais: <LISTA_ANEXO>.\nAtenciosamente,\nFrigorífico Boi Dourado"},
      {1, "Boletos em aberto", "Prezado cliente,\nseguem os boletos dos títulos em aberto.\nAtenciosamente,\nFinanceiro"},
      {2, "Pedido de compra", "Prezado fornecedor,\nsegue o nosso pedido de compra: <LISTA_ANEXO>.\nAtenciosamente,\nCompras"},
  };
  for (const Text& t : kTexts)
    c.insert("tavro.auto_texto", {{"id_auto_texto", whole(nextval(c, "tavro.sq_auto_texto"))},
                                  {"id_processo_notificacao", whole(t.process)},
                                  {"assunto", txt(t.subject)},
                                  {"mensagem", txt(t.message)}});

  // Customers 1 to 3 have addresses of several kinds, customer 4 has none.
  const int64_t first = clientEntity(c, 1), second = clientEntity(c, 2), third = clientEntity(c, 3);
  if (first) {
    address(c, first, "FI", "financeiro@cliente1.com.br");
    address(c, first, "FI", "contas@cliente1.com.br");
    address(c, first, "CP", "compras@cliente1.com.br");
    address(c, first, "PE", "gerente@cliente1.com.br");
  }
  if (second) {
    address(c, second, "FI", "financeiro@cliente2.com.br");
    // The one address without a kind, for readers that filter on tipo_mail.
    address(c, second, nullptr, "dono@cliente2.com.br");
  }
  if (third) {
    address(c, third, "CP", "compras@cliente3.com.br");
    address(c, third, "PE", "contato@cliente3.com.br");
  }
  // The installation's own user sends from its personal address too.
  auto cur = c.db.query("select id_entidade from tavro_rh.funcionario where trim(username) = 'TAVRO'");
  // Only the first matching employee is used, and no match adds nothing.
  if (cur->next()) address(c, cur->value(0).asInt(), "PE", "administrador@boidourado.com.br");
}

}  // namespace suite::database::demo
