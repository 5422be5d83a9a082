from fastapi import FastAPI
from flask import Blueprint
from rest_framework.decorators import api_view

app = FastAPI()
bp = Blueprint("health", __name__)


@app.get("/items/{item_id}")
def read_item(item_id: int):
    return {"item_id": item_id}


@app.post('/items')
def create_item(item: dict):
    return item


@bp.route("/health")
def health():
    return "ok"


@api_view(['DELETE'])
def purge_cache(request):
    return None
