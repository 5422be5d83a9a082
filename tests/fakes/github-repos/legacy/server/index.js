const app = require("express")();
app.get("/legacy/status", (req, res) => res.send("up"));
module.exports = app;
