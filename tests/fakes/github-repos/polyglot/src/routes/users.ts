import express from "express";

const app = express();
const router = express.Router();

app.get("/users/:id", (req, res) => res.json({ id: req.params.id }));
router.get("/users/:id", (req, res) => res.json({ id: req.params.id }));
router.post("/users", (req, res) => res.status(201).json(req.body));
app.delete(`/users/:userId/sessions/:sessionId`, (req, res) => res.sendStatus(204));
app.get("/", (req, res) => res.send("ok"));

export { app, router };
