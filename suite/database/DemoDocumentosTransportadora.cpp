// Demo rows of the documents that go with a transport, for the CT-e of trip 6201 (the freight
// letters' trip): the trip subcontracted to the letters' outside carrier, that carrier a
// carrier with its tax number (and every carrier's taken from its entity where missing); the
// contract with a subcontracted carrier as company 1's .odt contract model and the carrier's
// declaration as a report model (master and detail statements), both in the demo user's group
// and reading the CT-e from IN-list key 17; the declaration for the CT-e's taker.
#include <string>

#include "suite/database/DemoAreas.h"
#include "suite/database/DemoValues_p.h"

namespace suite::database::demo {

namespace {
using sqlengine::Value;

// The placeholders, in the page header too, are column aliases of statement 98111. TRANSPORTADOR
// starts inside a span and ends outside it, so its name can be read only from the joined text of
// the paragraph.
std::string contratoOdt() {
  return odtDocument(
      R"(<text:h text:outline-level="1">CONTRATO DE PRESTAÇÃO DE SERVIÇO DE TRANSPORTE</text:h>)"
      R"(<text:p>Contratante: &lt;&lt;EMPRESA&gt;&gt;, CNPJ &lt;&lt;CNPJ_EMPRESA&gt;&gt;.</text:p>)"
      R"(<text:p>Contratado: <text:span>&lt;&lt;TRANSPOR</text:span>TADOR&gt;&gt;, CPF/CNPJ &lt;&lt;CNPJ_TRANSPORTADOR&gt;&gt;.</text:p>)"
      R"(<text:p>Objeto: o transporte da carga do CT-e nº &lt;&lt;NUMERO_CTE&gt;&gt; série &lt;&lt;SERIE&gt;&gt;, emitido em &lt;&lt;DATA_EMISSAO&gt;&gt;, de &lt;&lt;UF_INICIO&gt;&gt; a &lt;&lt;UF_FIM&gt;&gt;, pelo frete de R$ &lt;&lt;VALOR_FRETE&gt;&gt; (CIOT &lt;&lt;CIOT&gt;&gt;).</text:p>)"
      R"(<text:p>Veículo &lt;&lt;PLACA&gt;&gt;, motorista &lt;&lt;MOTORISTA&gt;&gt;.</text:p>)"
      R"(<text:p>______________________________ Contratante        ______________________________ Contratado</text:p>)",
      R"(<text:p>&lt;&lt;EMPRESA&gt;&gt; - Contrato do CT-e &lt;&lt;NUMERO_CTE&gt;&gt;</text:p>)");
}

// The declaration's design: the carrier's statement per CT-e, the transported invoices below.
const char* kDeclaracao = R"({
  "format": "tavro-report", "version": 1, "name": "Declaração do Transportador", "title": "Declaração do Transportador",
  "source": "DECLARACAO",
  "page": {"widthMm": 210, "heightMm": 297, "orientation": "portrait",
           "marginTopMm": 15, "marginLeftMm": 15, "marginRightMm": 15, "marginBottomMm": 15},
  "bands": [
    {"name": "Cabecalho", "kind": "pageHeader", "height": 40, "elements": [
      {"name": "Titulo", "kind": "label", "left": 0, "top": 0, "width": 660, "height": 24, "text": "DECLARAÇÃO DO TRANSPORTADOR",
       "font": {"name": "Arial", "size": 14, "bold": true}}]},
    {"name": "Declaracao", "kind": "detail", "height": 110, "elements": [
      {"name": "Empresa", "kind": "field", "left": 0, "top": 0, "width": 660, "height": 17, "field": "EMPRESA", "font": {"name": "Arial", "size": 9, "bold": true}},
      {"name": "Texto", "kind": "field", "left": 0, "top": 22, "width": 660, "height": 50, "field": "TEXTO", "wordWrap": true, "font": {"name": "Arial", "size": 9}},
      {"name": "Tomador", "kind": "field", "left": 0, "top": 76, "width": 660, "height": 17, "field": "TOMADOR", "font": {"name": "Arial", "size": 9}},
      {"name": "TituloNotas", "kind": "label", "left": 0, "top": 94, "width": 300, "height": 15, "text": "Documentos transportados", "font": {"name": "Arial", "size": 8, "bold": true}}],
     "subReports": [{"name": "Documentos", "source": "DOCUMENTOS", "top": 110,
       "detail": {"name": "DocumentosLinha", "height": 15, "elements": [
         {"name": "Modelo", "kind": "field", "left": 20, "top": 0, "width": 60, "height": 15, "field": "MODELO_DOCUMENTO", "font": {"name": "Arial", "size": 8}},
         {"name": "Numero", "kind": "field", "left": 80, "top": 0, "width": 120, "height": 15, "field": "NUMERO_DOCUMENTO", "font": {"name": "Arial", "size": 8}},
         {"name": "Valor", "kind": "field", "left": 200, "top": 0, "width": 120, "height": 15, "field": "VALOR_TOTAL", "font": {"name": "Arial", "size": 8}}]}}]},
    {"name": "Rodape", "kind": "pageFooter", "height": 20, "elements": [
      {"name": "Assinatura", "kind": "label", "left": 0, "top": 2, "width": 400, "height": 17, "text": "______________________________ Transportador"}]}
  ]
})";
}  // namespace

// Works on rows seeded before it: the CT-es 620001 and 620002, trip 6201 with its freight letter,
// and the folder and group that documentModels creates. The carrier comes first and the models
// after it, with an exit between them, so the trip can be subcontracted even when no folder is
// found for the models.
void carrierDocuments(Context& c) {
  // A carrier's tax number is its entity's.
  c.db.execute("update tavro_ven.transportadora t set cpf_cnpj = (select e.cpf_cnpj from tavro_ven.entidade e "
               "where e.id_entidade = t.id_entidade) where t.cpf_cnpj is null and t.id_entidade is not null");
  // The outside carrier is taken from the freight letter and the company from the CT-e, not from
  // the context, so the rows below agree with the trip. A zero in either ends the work here.
  const int64_t carreteiro = scalar(c, "select id_subcontratado from tavro_fis.cte_carta_frete where id_cte = 620001");
  const int64_t empresa = scalar(c, "select codigo_empresa from tavro_fis.cte where id_cte = 620001");
  if (!carreteiro || !empresa) return;

  // The letters' outside carrier, a carrier of its own tax number; the trip subcontracted to it.
  if (!scalar(c, "select count(*) from tavro_ven.transportadora where id_entidade = " + std::to_string(carreteiro)))
    c.insert("tavro_ven.transportadora",
             {{"sequencial_transportadora", whole(scalar(c, "select nvl(max(sequencial_transportadora), 0) + 1 from tavro_ven.transportadora"))},
              {"id_entidade", whole(carreteiro)},
              {"razao_social", txt("Transportes Rodovia Azul Ltda")},
              {"cpf_cnpj", txt("12.345.678/0001-95")}});
  // The subcontracted entity is set on both CT-es. Statement 98111 finds the contracted carrier
  // through this column, so without it the contract's carrier name and number would be blank.
  c.db.execute("update tavro_fis.cte set subcontratado_id_entidade = " + std::to_string(carreteiro) +
               " where id_cte in (620001, 620002)");
  c.db.execute("update tavro_fis.cte_viagem set subcontratacao = 1 where id_cte_viagem = 6201");

  // The models, in the folder of the demo user's group.
  const int64_t pasta = scalar(c, "select min(p.id_grupo_documento_pasta) from tavro.grupo_documento_pasta p, "
                                   "tavro.grupo_documento_usuario u where u.id_grupo_documento = p.id_grupo_documento "
                                   "and u.usuario = 'TAVRO'");
  if (!pasta) return;
  // Takes the folder from the surrounding function, so both models land in the same one.
  auto modelo = [&](int id, const char* descricao, const char* tipo, const char* arquivo, const std::string& bytes) {
    c.insert("tavro.modelo_documento", {{"id_modelo_documento", whole(id)}, {"descricao", txt(descricao)},
                                        {"tipo", txt(tipo)}, {"nome_arquivo", txt(arquivo)},
                                        {"modelo", Value::blob(bytes)}, {"id_grupo_documento_pasta", whole(pasta)}});
  };
  // The statements here are all main or detail ones, hence the fixed pesquisa of 0. A master of 0
  // becomes null.
  auto consulta = [&](int id, int modeloId, const char* nome, const std::string& sql, int master) {
    c.insert("tavro.modelo_documento_query",
             {{"id_modelo_documento_query", whole(id)}, {"id_modelo_documento", whole(modeloId)}, {"nome", txt(nome)},
              {"comando_sql", txt(sql)}, {"pesquisa", whole(0)}, {"id_query_master", master ? whole(master) : Value::null()}});
  };
  modelo(9811, "Contrato de Prestação de Serviço de Transporte", "D", "CONTRATO_TRANSPORTE.odt", contratoOdt());
  // The outer joins keep a CT-e that has no subcontracted carrier, freight letter or CIOT; the
  // last prints as 'não registrado'. MIN reduces several vehicles or drivers to one value each,
  // chosen separately, so they do not multiply the row. The TRIM removes the padding TO_CHAR puts
  // before the amount, and the separators follow the session: 12500.5 prints as 12.500,50 or
  // 12,500.50. The list is read from NUMERO, so it needs no TO_NUMBER.
  consulta(98111, 9811, "CONTRATO",
           "SELECT C.ID_CTE, C.NUMERO_DOCUMENTO NUMERO_CTE, C.SERIE, TO_CHAR(C.DATA_EMISSAO, 'dd/mm/yyyy') DATA_EMISSAO,\n"
           "       C.UF_INICIO, C.UF_FIM, E.RAZAO_SOCIAL EMPRESA, E.CGC CNPJ_EMPRESA,\n"
           "       S.NOME TRANSPORTADOR, S.CPF_CNPJ CNPJ_TRANSPORTADOR,\n"
           "       TRIM(TO_CHAR(CF.VALOR_SUBCONTRATACAO, '999G999G990D00')) VALOR_FRETE,\n"
           "       NVL(VP.REGISTRO_CIOT, 'não registrado') CIOT,\n"
           "       (SELECT MIN(V.PLACA) FROM TAVRO_FIS.CTE_VEICULO V WHERE V.ID_CTE = C.ID_CTE) PLACA,\n"
           "       (SELECT MIN(M.NOME) FROM TAVRO_FIS.CTE_MOTORISTA M WHERE M.ID_CTE = C.ID_CTE) MOTORISTA\n"
           "  FROM TAVRO_FIS.CTE C, TAVRO_FIS.EMPRESA E, TAVRO_VEN.ENTIDADE S, TAVRO_FIS.CTE_CARTA_FRETE CF,\n"
           "       TAVRO_FIS.CTE_VIAGEM_PEDIDO VP\n"
           " WHERE C.ID_CTE IN (SELECT CL.NUMERO FROM TAVRO.CLAUSULA_IN CL WHERE CL.CHAVE = 17)\n"
           "   AND E.CODIGO_EMPRESA = C.CODIGO_EMPRESA\n"
           "   AND S.ID_ENTIDADE (+) = C.SUBCONTRATADO_ID_ENTIDADE\n"
           "   AND CF.ID_CTE (+) = C.ID_CTE\n"
           "   AND VP.ID_CTE (+) = C.ID_CTE",
           0);
  // The design's sources DECLARACAO and DOCUMENTOS are the names of the two statements that
  // follow, and its fields are their aliases.
  modelo(9812, "Declaração do Transportador", "R", "", kDeclaracao);
  // The sentence is put together in SQL so that the report needs just one wrapped field. DECODE
  // turns the taker's role into the matching entity: role 3 gives ID_DESTINATARIO. An unlisted
  // role gives null, and the outer join then keeps the CT-e with an empty name after 'Tomador do
  // serviço: '.
  consulta(98121, 9812, "DECLARACAO",
           "SELECT C.ID_CTE, E.RAZAO_SOCIAL EMPRESA,\n"
           "       'Declaramos que realizamos o transporte da carga do CT-e nº ' || C.NUMERO_DOCUMENTO || ' série ' || C.SERIE ||\n"
           "       ', de ' || C.UF_INICIO || ' a ' || C.UF_FIM || ', com o produto predominante ' || C.PRODUTO_PREDOMINANTE || '.' TEXTO,\n"
           "       'Tomador do serviço: ' || T.NOME TOMADOR\n"
           "  FROM TAVRO_FIS.CTE C, TAVRO_FIS.EMPRESA E, TAVRO_VEN.ENTIDADE T\n"
           " WHERE C.ID_CTE IN (SELECT CL.NUMERO FROM TAVRO.CLAUSULA_IN CL WHERE CL.CHAVE = 17)\n"
           "   AND E.CODIGO_EMPRESA = C.CODIGO_EMPRESA\n"
           "   AND T.ID_ENTIDADE (+) = DECODE(C.TOMADOR_PAPEL, 0, C.ID_REMETENTE, 1, C.ID_EXPEDIDOR, 2, C.ID_RECEBEDOR,\n"
           "                                  3, C.ID_DESTINATARIO, 4, C.ID_TOMADOR)",
           0);
  // :ID_CTE comes from the row of master 98121, which is why that statement selects ID_CTE
  // although the design does not show it.
  consulta(98122, 9812, "DOCUMENTOS",
           "SELECT D.MODELO_DOCUMENTO, D.NUMERO_DOCUMENTO, D.VALOR_TOTAL\n"
           "  FROM TAVRO_FIS.CTE_DOCUMENTO D\n"
           " WHERE D.ID_CTE = :ID_CTE\n"
           " ORDER BY D.NUMERO_DOCUMENTO",
           98121);

  // Needs the company's parameter row to exist already; an update does not create it.
  c.db.execute("update tavro_ven.parametros set id_modelo_documento_contrato = 9811 where codigo_empresa = " +
               std::to_string(empresa));
  // The declaration for the taker of the trip's CT-e (its sender).
  const int64_t tomador = scalar(c, "select decode(tomador_papel, 0, id_remetente, 1, id_expedidor, 2, id_recebedor, "
                                     "3, id_destinatario, 4, id_tomador) from tavro_fis.cte where id_cte = 620001");
  // Without a taker there is no entity to assign the declaration to, so the row is left out while
  // the models stay.
  if (tomador)
    c.insert("tavro_ven.documentos_transportadora", {{"id_documentos_transportadora", whole(1)},
                                                     {"codigo_empresa", whole(empresa)},
                                                     {"id_entidade", whole(tomador)},
                                                     {"id_modelo_documento", whole(9812)}});
}

}  // namespace suite::database::demo
