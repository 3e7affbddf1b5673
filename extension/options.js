// The options page: the person's remembered answers, from the host, each
// with a button that withdraws it.
"use strict";
var api = typeof browser !== "undefined" && browser.runtime ? browser : chrome;
var port = api.runtime.connect({ name: "vartok-options" });
var nextId = 1;
var waiting = new Map();

port.onMessage.addListener(function (answer) {
  var done = answer && waiting.get(answer.id);
  if (!done) return;
  waiting.delete(answer.id);
  done(answer);
});

function ask(action, site) {
  return new Promise(function (resolve) {
    var id = nextId++;
    waiting.set(id, resolve);
    port.postMessage({ id: id, action: action, site: site });
  });
}

function status(text) {
  document.getElementById("status").textContent = text;
}

function show() {
  return ask("list").then(function (answer) {
    var body = document.querySelector("#answers tbody");
    body.textContent = "";
    if (!answer.ok) {
      status(answer.error ? answer.error.message : "The answers cannot be read.");
      return answer;
    }
    answer.value.forEach(function (entry) {
      var row = body.insertRow();
      row.insertCell().textContent = entry.site;
      row.insertCell().textContent = entry.answer === "allow" ? "Always allowed" : "Denied";
      var button = document.createElement("button");
      button.textContent = "Withdraw";
      button.dataset.site = entry.site;
      button.addEventListener("click", function () { withdraw(entry.site); });
      row.insertCell().appendChild(button);
    });
    status(answer.value.length ? "" : "You have answered no site.");
    return answer;
  });
}

function withdraw(site) {
  return ask("revoke", site).then(function (answer) {
    status(answer.ok ? site + " is asked again at its next use." : answer.error.message);
    return show();
  });
}

// For the browser tests: the page's own steps, awaited from outside.
window.vartokOptions = { show: show, withdraw: withdraw };
show();
