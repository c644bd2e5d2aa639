/*
 * Gives the SQL engine C++ bodies for stored programs that statements call by name: session
 * settings, screen and company permissions, error texts, state captions, and the refresh and tax
 * check of incoming invoices. Each body takes its arguments from the call context, queries through
 * the context's connection and hands back a Value, or writes into its own arguments when they are
 * output parameters. Calls of one session share state: the setters store the user, form, company
 * and supplies flag, and the permission checks and invoice refresh read them later, so a setter
 * has to run before the program that depends on it. Registration fills one registry and then
 * passes it on to the other program groups.
 */
#include "suite/database/Programs.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

#include "platform/sqlengine/Engine.h"
#include "suite/database/ProgramBuilders_p.h"
#include "suite/database/AccountingPrograms.h"
#include "suite/database/InvoicePrograms.h"
#include "suite/database/NativoPrograms.h"
#include "suite/database/NfePrograms.h"
#include "suite/database/PayablesPrograms.h"
#include "suite/database/RomaneioPrograms.h"
#include "suite/database/TaxPrograms.h"

namespace suite::database {

namespace {
using sqlengine::CallContext;
using sqlengine::Param;
using sqlengine::Program;
using sqlengine::Value;

// Keys into the session's package state. The setter and its readers must use the same key,
// otherwise a reader silently takes its fallback.
constexpr const char* kFormState = "TAVRO.PKG_TAVRO.FORM";
constexpr const char* kUserState = "TAVRO.PKG_TAVRO.USUARIO";

using builders::function;
using builders::in;
using builders::optionalIn;
using builders::procedure;

// Text made only of blanks gives an empty string. Past that test a non-blank character exists, so
// the search from the end cannot fail.
std::string trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// Changes only a to z; the bytes of accented letters pass through as they are.
std::string asciiUpper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// A company code as the session keeps it: whole numbers as integers.
Value companyValue(const Value& v) {
  if (v.isNull()) return v;
  // Text is read up to the first character that is not part of a number, so "12abc" counts as 12
  // and text without a leading number as 0.
  const double d = v.type == sqlengine::Type::Text ? std::strtod(v.s.c_str(), nullptr) : v.asDouble();
  // Below 9e15 a double holds every whole number exactly and the cast fits int64_t, so 12.0
  // becomes integer 12 while 12.5 stays a number.
  if (d == std::floor(d) && std::fabs(d) < 9e15) return Value::integer(static_cast<int64_t>(d));
  return Value::number(d);
}

// A key that was never set and one set to Null both give the fallback, so storing Null works as
// clearing the setting. The lookup uses find so that reading does not create an entry.
Value stateOr(CallContext& ctx, const char* key, Value fallback) {
  auto it = ctx.session.packageState.find(key);
  return it == ctx.session.packageState.end() || it->second.isNull() ? fallback : it->second;
}

// The user set for the session wins over its login name. The result is trimmed and in capitals
// because the permission queries compare it with upper(usuario).
std::string currentUser(CallContext& ctx) {
  return asciiUpper(trim(stateOr(ctx, kUserState, Value::text(ctx.session.user)).asText()));
}

// get_NO_INSERT / get_NO_UPDATE / get_NO_DELETE: 1 when the user's row for the screen
// refuses the action; the screen is the argument or the current form of the session.
Program rightFlag(const char* name, const char* column) {
  // The column name is joined into the statement because a bind can carry only a value, so it must
  // come from a literal in this code and not from input. The lambda keeps just the pointer, which
  // is another reason to pass a literal that outlives the registration.
  return function(name, {optionalIn("P_FORM")}, [column](CallContext& ctx) {
    const Value form = ctx.args.at(0).isNull() ? stateOr(ctx, kFormState, Value::null()) : ctx.args.at(0);
    // Without a form there is nothing to look up, and 0 means the action is not refused.
    if (form.isNull() || trim(form.asText()).empty()) return Value::integer(0);
    sqlengine::Binds b;
    b.set("USUARIO", Value::text(currentUser(ctx)));
    b.set("FORM", Value::text(asciiUpper(trim(form.asText()))));
    // max over no rows is Null, which nvl turns into 0, so a user without a row for the screen is
    // not refused. With several rows, a single 1 is enough to refuse.
    auto cur = ctx.connection.query(std::string("select nvl(max(") + column +
                                        "),0) from tavro.permissao_form where upper(usuario) = :usuario "
                                        "and upper(form) = :form",
                                    b);
    return Value::integer(cur->next() && cur->value(0).asInt() == 1 ? 1 : 0);
  });
}

// A company is visible to a user with no company rows at all, else only when listed.
Value companyAllowed(CallContext& ctx) {
  const Value& company = ctx.args.at(0);
  // A missing company is refused before any query runs.
  if (company.isNull()) return Value::integer(0);
  sqlengine::Binds b;
  b.set("USUARIO", Value::text(currentUser(ctx)));
  b.set("EMPRESA", Value::number(company.asDouble()));
  // One row with three counts: the company itself, all company rows of the user, and the user's
  // rows for this company.
  auto cur = ctx.connection.query(
      "select (select count(*) from tavro_fis.empresa where codigo_empresa = :empresa), "
      "       (select count(*) from tavro.usuario_empresa where upper(usuario) = :usuario), "
      "       (select count(*) from tavro.usuario_empresa where upper(usuario) = :usuario "
      "           and codigo_empresa = :empresa) "
      "  from dual",
      b);
  // A company that does not exist is refused even to a user without restrictions.
  if (!cur->next() || cur->value(0).asInt() == 0) return Value::integer(0);
  // A user listed for companies 1 and 2 who asks for an existing company 3 gives the counts 1, 2,
  // 0 and gets 0; a user with no rows gives 1, 0, 0 and gets 1.
  return Value::integer(cur->value(1).asInt() == 0 || cur->value(2).asInt() > 0 ? 1 : 0);
}

// 1 when the due date of the title was released for the user on that day.
Value dueDateReleased(CallContext& ctx) {
  const auto& a = ctx.args;
  // All five arguments form the key of the release, so one Null among them already means not
  // released.
  for (const Value& v : a)
    if (v.isNull()) return Value::integer(0);
  sqlengine::Binds b;
  b.set("EMPRESA", Value::number(a[0].asDouble()));
  b.set("FORNECEDOR", Value::number(a[1].asDouble()));
  // Title and user are trimmed here because the query trims the stored columns as well; changing
  // one side alone would lose matches.
  b.set("TITULO", Value::text(trim(a[2].asText())));
  b.set("USUARIO", Value::text(asciiUpper(trim(a[3].asText()))));
  // A date that arrives as a number loses its time of day, so 45000.75 is bound as 45000. One that
  // arrives as text is bound unchanged.
  b.set("VENCIMENTO", a[4].type == sqlengine::Type::Text ? a[4] : Value::date(std::floor(a[4].asDouble())));
  auto cur = ctx.connection.query(
      "select count(*) from tavro_fin.liberacao_vencimento_pagar "
      " where codigo_empresa = :empresa and codigo_fornecedor = :fornecedor "
      "   and trim(numero_titulo) = :titulo and upper(trim(usuario_liberado)) = :usuario "
      "   and trunc(data_vencimento) = trunc(:vencimento)",
      b);
  return Value::integer(cur->next() && cur->value(0).asInt() > 0 ? 1 : 0);
}

// Keyed by the numeric value of the error code, without its leading zeros: ORA-00001 is found
// under 1. The map is built on the first call and then shared by reference.
const std::map<int, const char*>& commonMessages() {
  static const std::map<int, const char*> m = {
      {1, "Registro já cadastrado: chave duplicada."},
      {54, "Registro bloqueado por outro usuário. Tente novamente em instantes."},
      {60, "Registro bloqueado por outro usuário. Tente novamente em instantes."},
      {1031, "Usuário sem privilégio para esta operação."},
      {1400, "Campo obrigatório não preenchido."},
      {1407, "Campo obrigatório não preenchido."},
      {1438, "Valor numérico maior que o permitido para o campo."},
      {1722, "Número inválido."},
      {1830, "Data inválida."},
      {1843, "Data inválida: mês inexistente."},
      {1847, "Data inválida: dia inexistente no mês."},
      {1858, "Data inválida."},
      {2290, "Valor não permitido para o campo."},
      {2291, "Registro relacionado não encontrado."},
      {2292, "Registro possui dependentes e não pode ser excluído."},
      {12899, "Texto maior que o tamanho do campo."},
  };
  return m;
}

// Position of the first "ORA-NNNNN" in text at or after from, npos when none.
std::size_t findOraCode(const std::string& text, std::size_t from, int& code) {
  for (std::size_t p = text.find("ORA-", from); p != std::string::npos; p = text.find("ORA-", p + 1)) {
    // A code takes nine characters, "ORA-" and five digits. If this occurrence does not fit, a
    // later one cannot fit either, so the search ends.
    if (p + 9 > text.size()) break;
    bool digits = true;
    for (std::size_t k = p + 4; k < p + 9; ++k) digits = digits && text[k] >= '0' && text[k] <= '9';
    if (!digits) continue;
    // The five characters are known to be digits here, so stoi cannot throw. "ORA-01400" gives
    // 1400; when nothing is found, code keeps the value the caller gave it.
    code = std::stoi(text.substr(p + 4, 5));
    return p;
  }
  return std::string::npos;
}

// Texts of the document states: 'NF' the NF-e's own letters, 'NE' an incoming invoice's.
Value stateText(CallContext& ctx) {
  const std::string state = asciiUpper(trim(ctx.args.at(0).asText()));
  const std::string kind = asciiUpper(trim(ctx.args.at(1).asText()));
  if (state.empty()) return Value::null();
  static const std::map<std::string, const char*> nfe = {
      {"D", "Em Digitação"}, {"P", "Em Processamento"}, {"A", "Autorizada"}, {"C", "Cancelada"},
      {"G", "Denegada"},     {"E", "Encerrada"},        {"X", "Inutilizada"}};
  // Capitalised as the browse compares them for its row colours.
  static const std::map<std::string, const char*> invoice = {
      {"A", "Aberta"}, {"C", "Cancelada"}, {"R", "Denegada"}, {"D", "Divergências"}, {"V", "Advertências"}};
  // The same letter can mean different things in the two tables: D is "Em Digitação" for an NF-e
  // but "Divergências" for an incoming invoice. The fallbacks differ too: an unlisted letter reads
  // "Fechada" here, while every other kind uses the NF-e table and gives Null for it.
  if (kind == "NE") {
    auto it = invoice.find(state);
    return Value::text(it == invoice.end() ? "Fechada" : it->second);
  }
  auto it = nfe.find(state);
  return it == nfe.end() ? Value::null() : Value::text(it->second);
}

// Codes outside the table, such as 2 or 3, give Null and not an error.
Value emissionText(CallContext& ctx) {
  static const std::map<int64_t, const char*> modes = {
      {1, "NORMAL"}, {4, "CONTINGÊNCIA EPEC"}, {5, "CONTINGÊNCIA FS-DA"}, {6, "CONTINGÊNCIA SVC-AN"},
      {7, "CONTINGÊNCIA SVC-RS"}};
  if (ctx.args.at(0).isNull()) return Value::null();
  auto it = modes.find(ctx.args.at(0).asInt());
  return it == modes.end() ? Value::null() : Value::text(it->second);
}

// Caption and colour of the state check boxes of the browse screens.
void stateCaption(CallContext& ctx) {
  // Works through its arguments: the first comes in as the state letter and goes out as the
  // caption, the second goes out as the colour name.
  struct Caption {
    const char* text;
    const char* colour;
  };
  static const std::map<std::string, Caption> captions = {
      {"F", {"* Fechadas", "clGreen"}}, {"C", {"* Canceladas", "clRed"}}, {"R", {"* Denegadas", "clPurple"}},
      {"A", {"* Abertas", "clBlue"}},   {"D", {"* Divergências", "clMaroon"}}, {"V", {"* Advertências", "clOlive"}}};
  auto it = captions.find(asciiUpper(trim(ctx.args.at(0).asText())));
  // An unlisted state keeps its own text as the caption and only gets the black colour.
  if (it == captions.end()) {
    ctx.args.at(1) = Value::text("clBlack");
    return;
  }
  ctx.args.at(0) = Value::text(it->second.text);
  ctx.args.at(1) = Value::text(it->second.colour);
}

// Written by SET_NOTA_SUPRIMENTO and read by supplyInvoice.
constexpr const char* kSupplyState = "TAVRO_MAT.PKG_NOTA_ENTRADA.NOTA_SUPRIMENTO";

// The invoice programs take the invoice number as their first argument, and their statements name
// it :nota.
sqlengine::Binds firstArgInvoiceKey(CallContext& ctx) {
  sqlengine::Binds b;
  b.set("NOTA", Value::number(ctx.args.at(0).asDouble()));
  return b;
}

// Runs before any other work on the invoice, since an update that matches no row would otherwise
// pass without a word. The error number lies in the range whose text userMessage shows to the user
// as written.
void requireInvoice(CallContext& ctx, sqlengine::Binds& key) {
  auto cur = ctx.connection.query(
      "select count(*) from tavro_mat.nota_entrada where sequencial_nota_entrada = :nota", key);
  if (!cur->next() || cur->value(0).asInt() == 0)
    throw sqlengine::Error(20001, "Nota de entrada " + ctx.args.at(0).asText() + " não encontrada.");
}

// Whether the invoice's goods items make its totals: the header tells the session when it
// opens an invoice; without that word, an invoice of goods that is no customer return.
bool supplyInvoice(CallContext& ctx, sqlengine::Binds& key) {
  // The flag does not carry an invoice number, so it answers for whichever invoice is refreshed
  // next. A caller has to set it for the invoice at hand; any value except 1 means no.
  const Value flag = stateOr(ctx, kSupplyState, Value::null());
  if (!flag.isNull()) return flag.asInt() == 1;
  // A missing origin counts as 'M', so only invoices marked 'F' or 'E', and those tied to a
  // customer return, are left out.
  auto cur = ctx.connection.query(
      "select count(*) from tavro_mat.nota_entrada n where n.sequencial_nota_entrada = :nota "
      "   and nvl(n.origem, 'M') not in ('F', 'E') "
      "   and not exists (select 1 from tavro_ven.devolucao_cliente d "
      "                    where d.sequencial_nota_entrada = n.sequencial_nota_entrada)",
      key);
  return cur->next() && cur->value(0).asInt() > 0;
}

// The server's refresh after an invoice is posted: a supplies invoice with goods items takes
// its products total, IPI and substituted ICMS from them; every invoice gets its total value
// as the header sums it (products + services + freight + expenses + IPI + ST - discounts).
void refreshInvoice(CallContext& ctx) {
  // The order matters: the item sums are written into the header first, because the total below is
  // computed from those header columns.
  sqlengine::Binds key = firstArgInvoiceKey(ctx);
  requireInvoice(ctx, key);
  auto& db = ctx.connection;
  if (supplyInvoice(ctx, key)) {
    // Without items the sums would be 0 and would overwrite the amounts typed in the header, so
    // the header is then left alone.
    auto items = db.query("select count(*) from tavro_mat.item_entrada where sequencial_nota_entrada = :nota", key);
    if (items->next() && items->value(0).asInt() > 0)
      db.execute(
          "update tavro_mat.nota_entrada n set "
          "  total_produtos = (select nvl(sum(i.valor_mercadoria), 0) from tavro_mat.item_entrada i "
          "                     where i.sequencial_nota_entrada = n.sequencial_nota_entrada), "
          "  valor_ipi = (select nvl(sum(i.valor_ipi), 0) from tavro_mat.item_entrada i "
          "                where i.sequencial_nota_entrada = n.sequencial_nota_entrada), "
          "  substituicao_icms = (select nvl(sum(i.valor_icms_st), 0) from tavro_mat.item_entrada i "
          "                        where i.sequencial_nota_entrada = n.sequencial_nota_entrada) "
          "where n.sequencial_nota_entrada = :nota",
          key);
  }
  // Each column goes through nvl because one Null would make the whole sum Null. Products 1000,
  // freight 50, IPI 100 and discounts 30, with the rest empty, give 1120.
  db.execute(
      "update tavro_mat.nota_entrada set valor_total = nvl(total_produtos, 0) + nvl(valor_servico, 0) + nvl(frete, 0) "
      "  + nvl(despesas_acessorias, 0) + nvl(valor_ipi, 0) + nvl(substituicao_icms, 0) - nvl(descontos, 0) "
      "where sequencial_nota_entrada = :nota",
      key);
}

// Two decimals with a decimal comma and no thousands separator: 1234.5 becomes "1234,50". Used for
// the amounts in the tax error text.
std::string money(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  std::string s = buf;
  for (char& c : s)
    if (c == '.') c = ',';
  return s;
}

// The tax summary of an invoice must add up to its items: ICMS and IPI, base and value.
void validateInvoiceTaxes(CallContext& ctx) {
  sqlengine::Binds key = firstArgInvoiceKey(ctx);
  requireInvoice(ctx, key);
  // The items' side is read as the summary is generated, from every item table.
  double itens[2][2] = {{0, 0}, {0, 0}};  // ICMS, IPI: base, value
  {
    // The columns are read by position: 2 and 3 are base and value, 4 is the tax type. A change to
    // the column order of itemTaxLines has to be followed here.
    auto cur = ctx.connection.query(itemTaxLines(), key);
    while (cur->next()) {
      const int tipo = cur->value(4).asInt();
      // Other tax types are skipped, which also keeps the index into the two-row array within
      // bounds.
      if (tipo != 1 && tipo != 2) continue;
      for (int k = 0; k < 2; ++k)
        if (!cur->value(2 + k).isNull()) itens[tipo - 1][k] += cur->value(2 + k).asDouble();
    }
  }
  const char* names[2] = {"ICMS", "IPI"};
  for (int t = 0; t < 2; ++t) {
    // A copy for each tax, so that adding the type leaves the shared key as it was.
    sqlengine::Binds b = key;
    b.set("TIPO", Value::integer(t + 1));
    auto cur = ctx.connection.query(
        "select nvl(sum(base_calculo), 0), nvl(sum(imposto_creditado), 0) from tavro_mat.tributacao_entrada "
        " where sequencial_nota_entrada = :nota and codigo_tipo_imposto = :tipo",
        b);
    // A sum without group by always yields one row, so the result of next needs no test. An
    // invoice without summary rows reads as 0 and fails the check below if its items carry
    // amounts.
    cur->next();
    const char* what[2] = {"Base de ", "Valor de "};
    for (int k = 0; k < 2; ++k) {
      const double resumo = cur->value(k).asDouble();
      // Half a cent of tolerance absorbs the rounding noise of summed doubles: 100.00 against
      // 100.004 passes, against 100.01 fails. The first difference found ends the check, in the
      // order ICMS base, ICMS value, IPI base, IPI value.
      if (std::fabs(resumo - itens[t][k]) >= 0.005)
        throw sqlengine::Error(20002, std::string(what[k]) + names[t] + " da tributação (" + money(resumo) +
                                          ") diferente da soma dos itens (" + money(itens[t][k]) +
                                          "). Verifique a aba Impostos da nota.");
    }
  }
}

// The typed line of the invoice's first bank slip that has one; Null without a slip.
Value slipTypedLine(CallContext& ctx) {
  if (ctx.args.at(0).isNull()) return Value::null();
  sqlengine::Binds b;
  b.set("NOTA", Value::number(ctx.args.at(0).asDouble()));
  // The lowest instalment comes first, and the slip's id decides between equal ones so that the
  // answer stays the same from call to call. Only the first row is read.
  auto cur = ctx.connection.query(
      "select linha_digitavel from tavro_nfe.nota_fiscal_boleto where sequencial_nota = :nota "
      "   and linha_digitavel is not null order by parcela, id_nota_fiscal_boleto",
      b);
  return cur->next() ? cur->value(0) : Value::null();
}
}  // namespace

// Only the first code in the text decides. nullopt means there is no friendly wording, and the
// callers choose what to show instead.
std::optional<std::string> userMessage(const std::string& oracleText) {
  int code = 0;
  const std::size_t at = findOraCode(oracleText, 0, code);
  if (at == std::string::npos) return std::nullopt;
  if (code >= 20000 && code <= 20999) {
    // Skips "ORA-" and the five digits, then the colon if there is one.
    std::size_t begin = at + 9;
    if (begin < oracleText.size() && oracleText[begin] == ':') ++begin;
    // The message runs until the next ORA- line (the call stack that follows it).
    int next = 0;
    std::size_t end = findOraCode(oracleText, begin, next);
    std::string message = trim(oracleText.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
    if (message.empty()) return std::nullopt;
    return message;
  }
  auto it = commonMessages().find(code);
  if (it == commonMessages().end()) return std::nullopt;
  return std::string(it->second);
}

// Adds every program under its full name, with the parameters in the order the bodies index them;
// reordering a parameter list means changing the matching args.at positions too.
void registerPrograms(sqlengine::Registry& r) {
  r.add(procedure("TAVRO.SET_NLS_PARAMETERS", {}, [](CallContext& ctx) {
    ctx.session.nls.dateFormat = "DD/MM/YYYY";
    // The first character is the decimal separator and the second the group separator.
    ctx.session.nls.numericCharacters = ",.";
    ctx.session.nls.dateLanguage = "BRAZILIAN PORTUGUESE";
  }));

  // The company has its own field in the session and is not kept in the package state like the
  // user and the form.
  r.add(procedure("TAVRO.PKG_TAVRO.SET_EMPRESA", {in("P_EMPRESA")},
                  [](CallContext& ctx) { ctx.session.company = companyValue(ctx.args.at(0)); }));
  // Null until a company has been set.
  r.add(function("TAVRO.PKG_TAVRO.GET_EMPRESA", {},
                 [](CallContext& ctx) { return ctx.session.company.value_or(Value::null()); }));
  // Stored as given; trimming and capitals are applied when currentUser reads it, so setting "
  // maria " makes GET_USUARIO return "MARIA".
  r.add(procedure("TAVRO.PKG_TAVRO.SET_USUARIO", {in("P_USUARIO")},
                  [](CallContext& ctx) { ctx.session.packageState[kUserState] = ctx.args.at(0); }));
  r.add(function("TAVRO.PKG_TAVRO.GET_USUARIO", {}, [](CallContext& ctx) { return Value::text(currentUser(ctx)); }));
  r.add(procedure("TAVRO.PKG_TAVRO.SET_FORM", {in("P_FORM")},
                  [](CallContext& ctx) { ctx.session.packageState[kFormState] = ctx.args.at(0); }));
  r.add(function("TAVRO.PKG_TAVRO.GET_FORM", {},
                 [](CallContext& ctx) { return stateOr(ctx, kFormState, Value::null()); }));
  // The three rights differ only in the column they read.
  r.add(rightFlag("TAVRO.PKG_TAVRO.GET_NO_INSERT", "no_insert"));
  r.add(rightFlag("TAVRO.PKG_TAVRO.GET_NO_UPDATE", "no_update"));
  r.add(rightFlag("TAVRO.PKG_TAVRO.GET_NO_DELETE", "no_delete"));

  r.add(function("TAVRO.PERMISSAO_EMPRESA", {in("P_CODIGO_EMPRESA")}, companyAllowed));
  // The digits of a text, in order ("0102.29.90" gives "01022990"); Null for a text without any.
  r.add(function("TAVRO.SO_NUMERO", {in("P_TEXTO")}, [](CallContext& ctx) {
    const Value& v = ctx.args.at(0);
    if (v.isNull()) return Value::null();
    std::string digits;
    for (char ch : v.asText())
      if (ch >= '0' && ch <= '9') digits += ch;
    return digits.empty() ? Value::null() : Value::text(digits);
  }));

  // Gives Null when no friendly message exists, so the caller can tell that case apart;
  // MENSAGEM_ERRO falls back to the technical text.
  r.add(function("TAVRO.PKG_ERRO.MENSAGEM_PKG", {in("P_MENSAGEM")}, [](CallContext& ctx) {
    auto m = userMessage(ctx.args.at(0).asText());
    return m ? Value::text(*m) : Value::null();
  }));
  // The error dialog's text: the user's message, or the technical text when there is none.
  r.add(function("TAVRO.PKG_ERRO.MENSAGEM_ERRO", {in("P_MENSAGEM")}, [](CallContext& ctx) {
    const std::string text = ctx.args.at(0).asText();
    auto m = userMessage(text);
    // An empty input gives Null, so the dialog's text is never an empty string.
    return text.empty() ? Value::null() : Value::text(m ? *m : text);
  }));

  r.add(function("TAVRO_FIN.PKG_TITULO_PAGAR.LIBERACAOVENCIMENTOPAGAR",
                 {in("P_CODIGO_EMPRESA"), in("P_CODIGO_FORNECEDOR"), in("P_NUMERO_TITULO"), in("P_USUARIO_LIBERADO"),
                  in("P_DATA_VENCIMENTO")},
                 dueDateReleased));

  // Replication mode marks the session (of the database the call reaches: through a database
  // link, the linked one's); IS_REPLICATION_MODE reads it, 1 while it is on.
  r.add(procedure("TAVRO.PKG_RPL.ENABLE_REPLICATION_MODE", {},
                  [](CallContext& ctx) { ctx.session.packageState["TAVRO.PKG_RPL.REPLICATION_MODE"] = Value::integer(1); }));
  // Writes 0 and leaves the entry in place; the reader treats that like a session that never
  // turned the mode on.
  r.add(procedure("TAVRO.PKG_RPL.DISABLE_REPLICATION_MODE", {},
                  [](CallContext& ctx) { ctx.session.packageState["TAVRO.PKG_RPL.REPLICATION_MODE"] = Value::integer(0); }));
  r.add(function("TAVRO.PKG_RPL.IS_REPLICATION_MODE", {}, [](CallContext& ctx) {
    const auto it = ctx.session.packageState.find("TAVRO.PKG_RPL.REPLICATION_MODE");
    return Value::integer(it != ctx.session.packageState.end() && it->second.asInt() == 1 ? 1 : 0);
  }));

  r.add(function("TAVRO_NFE.DESCRICAO_SITUACAO", {in("P_SITUACAO"), optionalIn("P_TIPO")}, stateText));
  r.add(function("TAVRO_NFE.DESCRICAO_FORMA_EMISSAO", {in("P_FORMA_EMISSAO")}, emissionText));
  r.add(function("TAVRO_NFE.PKG_NOTA_FISCAL.LINHA_DIGITAVEL_NOTA", {in("P_SEQUENCIAL_NOTA")}, slipTypedLine));
  // Declared by hand because in and optionalIn make input-only parameters. SITUACAO goes in and
  // out, COR_LABEL only out, which is what stateCaption needs to hand back its two texts.
  r.add(procedure("TAVRO_NFE.DESCRICAO_SITUACAO_TELAS",
                  {Param{"SITUACAO", true, true, std::nullopt}, Param{"COR_LABEL", false, true, std::nullopt}},
                  stateCaption));
  r.add(procedure("TAVRO_MAT.ATUALIZA_NOTA_ENTRADA", {in("P_SEQUENCIAL_NOTA_ENTRADA")}, refreshInvoice));
  r.add(procedure("TAVRO_MAT.PKG_NOTA_ENTRADA.VALIDAR_NOTA_IMPOSTO", {in("P_SEQUENCIAL_NOTA_ENTRADA")},
                  validateInvoiceTaxes));

  // Whether the invoice being edited is a supplies invoice; the refresh of an invoice reads it.
  r.add(procedure("TAVRO_MAT.PKG_NOTA_ENTRADA.SET_NOTA_SUPRIMENTO", {in("P_NOTA_SUPRIMENTO")}, [](CallContext& ctx) {
    // Kept as an integer because supplyInvoice compares it with 1. Until this is called, the
    // refresh works out the answer from the invoice's own rows.
    ctx.session.packageState[kSupplyState] = Value::integer(ctx.args.at(0).asInt());
  }));

  // The remaining groups add their programs to the same registry, so one call of this function
  // makes them all available.
  registerAccountingPrograms(r);
  registerInvoicePrograms(r);
  registerNativoPrograms(r);
  registerNfePrograms(r);
  registerPayablesPrograms(r);
  registerTaxPrograms(r);
  registerRomaneioPrograms(r);
  registerCheckoutPrograms(r);
  registerPdvPrograms(r);
}

}  // namespace suite::database
